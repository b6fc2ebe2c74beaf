// This file implements reading and replacing whole files.
#include "platform/FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Closes a descriptor when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Puts the rename on the disk. A folder that cannot be synced does not undo a replacement that
// has happened.
void SyncFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& file) {
  // Opened without waiting and checked before a byte is read: a FIFO or a device would block.
  const Descriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (in.fd < 0 && errno == ENOENT) throw FileFailure(err::kFileNotFound, u"File not found", file);
  if (in.fd < 0) {
    throw FileFailure(err::kFileAccess, u"Path/File access error", file, std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    throw FileFailure(err::kFileAccess, u"Path/File access error", file,
                      S_ISDIR(status.st_mode) ? "a folder" : "not a regular file");
  }
  // One buffer of the file's size, not one grown by doubling: a big file costs its size once.
  std::string bytes;
  try {
    bytes.resize(static_cast<size_t>(status.st_size));
  } catch (const std::exception&) {  // bad_alloc, or a size beyond what a string can hold
    throw FileFailure(err::kOutOfMemory, u"Out of memory", file);
  }
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(in.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw FileFailure(err::kFileAccess, u"Path/File access error", file, std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank meanwhile
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool MayReplace(const std::filesystem::path& file) {
  // The write bits count even for root, whom access() lets write anything.
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
  return (status.st_mode & 0222) != 0 && ::access(file.c_str(), W_OK) == 0;
}

void WriteFileReplacing(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw FileFailure(err::kFileAccess, u"Path/File access error", file, ec.message());
  // A file being replaced keeps its permissions, and one without write permission is not
  // replaced (the folder's permission alone would allow it).
  struct stat target {};
  const bool replacing = ::lstat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  if (replacing && !MayReplace(file)) {
    throw FileFailure(err::kFileAccess, u"Path/File access error", file,
                      "no permission to write the file");
  }
  std::filesystem::path temp;
  int fd = CreateTempFile(file, temp);
  if (fd < 0) {
    throw FileFailure(err::kFileAccess, u"Path/File access error", file, std::strerror(errno));
  }
  // On the disk before the rename, so that a power cut leaves the old file or the new one.
  bool written = WriteAll(fd, bytes) && (!replacing || ::fchmod(fd, target.st_mode & 0777) == 0) &&
                 ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temp.c_str(), file.c_str()) == 0) {
    SyncFolder(file);
    return;
  }
  if (written) error = errno;
  ::unlink(temp.c_str());
  throw FileFailure(err::kFileAccess, u"Path/File access error", file, std::strerror(error));
}

}  // namespace platform
