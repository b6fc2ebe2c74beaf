// This file implements reading and replacing whole files.
#include "platform/FileText.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/ComError.h"

namespace platform {

namespace {

ComError FileFailure(int32_t number, std::u16string_view what, const std::filesystem::path& file,
                     const std::string& reason = {}) {
  std::u16string description = std::u16string(what) + u": " + file.u16string();
  if (!reason.empty()) description += u" (" + std::filesystem::path(reason).u16string() + u")";
  return ComError(number, std::move(description));
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    throw FileFailure(err::kFileNotFound, u"File not found", file);
  }
  std::ifstream in(file, std::ios::binary);
  if (!std::filesystem::is_regular_file(file, ec) || !in) {
    throw FileFailure(err::kFileAccess, u"Path/File access error", file);
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw FileFailure(err::kFileAccess, u"Path/File access error", file);
  return bytes;
}

void WriteFileReplacing(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  std::error_code ignored;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ignored);
      throw FileFailure(err::kFileAccess, u"Path/File access error", file, "cannot write");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ignored);
    throw FileFailure(err::kFileAccess, u"Path/File access error", file, ec.message());
  }
}

}  // namespace platform
