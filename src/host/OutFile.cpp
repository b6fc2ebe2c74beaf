// This file implements the check of an output file at start-up.
#include "host/OutFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ComError.h"
#include "platform/FileText.h"
#include "platform/Utf.h"

namespace host {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
  throw platform::ComError(
      platform::err::kFileAccess,
      platform::FromUtf8("Path/File access error: " + file.string() + ": " + reason));
}

}  // namespace

void PrepareOutFile(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) Fail(file, "is a folder");
  if (!platform::MayReplace(file)) Fail(file, "no permission to write the file");
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::create_directories(folder, error);
  if (error) Fail(file, error.message());
  // A probe of an unpredictable name, created exclusively and removed at once.
  std::string pattern = (folder / ".opcbrowse-probe-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) Fail(file, std::strerror(errno));
  ::close(fd);
  ::unlink(name.data());
}

}  // namespace host
