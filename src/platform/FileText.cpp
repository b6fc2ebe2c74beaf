// This file implements reading and replacing whole files.
#include "platform/FileText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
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

// A new file beside the target under a name no one can foresee, created exclusively and never
// through a link planted under that name; its descriptor, and its path in `temp`.
int CreateTempFile(const std::filesystem::path& file, std::filesystem::path& temp) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x%08x", random(), random());
    temp = file;
    temp += suffix;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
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
  // One buffer of the file's size, not one grown by doubling: a big file costs its size once.
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) throw FileFailure(err::kFileAccess, u"Path/File access error", file, ec.message());
  std::string bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::exception&) {  // bad_alloc, or a size beyond what a string can hold
    throw FileFailure(err::kOutOfMemory, u"Out of memory", file);
  }
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw FileFailure(err::kFileAccess, u"Path/File access error", file);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

void WriteFileReplacing(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw FileFailure(err::kFileAccess, u"Path/File access error", file, ec.message());
  std::filesystem::path temp;
  int fd = CreateTempFile(file, temp);
  if (fd < 0) {
    throw FileFailure(err::kFileAccess, u"Path/File access error", file, std::strerror(errno));
  }
  bool written = WriteAll(fd, bytes);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temp.c_str(), file.c_str()) == 0) return;
  if (written) error = errno;
  ::unlink(temp.c_str());
  throw FileFailure(err::kFileAccess, u"Path/File access error", file, std::strerror(error));
}

}  // namespace platform
