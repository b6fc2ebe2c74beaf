// This file implements the ordered server folders and the lookup of namespace files across them.
#include "automation/ServerFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "automation/Catalog.h"
#include "platform/AsciiCase.h"
#include "platform/Utf.h"

namespace automation {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJson = ".json";

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// The home folder of the user's account, for a process without $HOME.
std::optional<std::string> AccountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return std::nullopt;
  return std::string(found->pw_dir);
}

bool IsAbsolute(const std::optional<std::string>& path) {
  return path && !path->empty() && fs::path(*path).is_absolute();
}

// True when the file lies inside the folder (both made canonical as far as they exist).
bool IsInside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  fs::path d = fs::weakly_canonical(folder, ec);
  if (ec || d.empty()) return false;
  auto [end, _] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  return end == d.end() || (std::next(end) == d.end() && end->empty());  // a trailing '/'
}

// The ProgID a file name stands for, when it is "<valid ProgID>.json" (ASCII case ignored).
std::optional<std::u16string> ProgIDOfFileName(const std::string& name) {
  if (name.size() <= kJson.size() ||
      platform::AsciiLowered(name.substr(name.size() - kJson.size())) != kJson)
    return std::nullopt;
  std::string stem = name.substr(0, name.size() - kJson.size());
  // Checked as bytes first: a valid ProgID is ASCII, so no other name needs decoding.
  if (!std::all_of(stem.begin(), stem.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::nullopt;
  std::u16string progID = platform::FromUtf8(stem);
  if (!IsValidProgID(progID)) return std::nullopt;
  return progID;
}

// The namespace files of one folder by ProgID in ASCII lower case; of names that differ only in
// case, the first in byte order.
std::map<std::string, ServerFile> FilesIn(const ServerFolder& folder) {
  std::map<std::string, ServerFile> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::optional<std::u16string> progID = ProgIDOfFileName(name);
    std::error_code typeError;
    if (!progID || !it->is_regular_file(typeError)) continue;
    ServerFile file{*progID, it->path(), folder};
    auto [entry, added] =
        files.try_emplace(platform::AsciiLowered(platform::ToUtf8(*progID)), file);
    if (!added && name < entry->second.path.filename().string()) entry->second = std::move(file);
  }
  return files;
}

}  // namespace

std::string_view LabelOf(ServerFolderOrigin origin) {
  switch (origin) {
    case ServerFolderOrigin::kEnvironment:
      return "OIB_SERVER_DIR";
    case ServerFolderOrigin::kUser:
      return "user";
    case ServerFolderOrigin::kInstalled:
      return "installed";
    case ServerFolderOrigin::kSourceTree:
      return "source tree";
    case ServerFolderOrigin::kGiven:
      break;
  }
  return "given";
}

ServerFolderInputs ProcessServerFolderInputs() {
  ServerFolderInputs inputs;
  inputs.serverDir = Environment("OIB_SERVER_DIR");
  inputs.configHome = Environment("XDG_CONFIG_HOME");
  inputs.home = Environment("HOME");
  if (!inputs.home || inputs.home->empty()) inputs.home = AccountHome();
  std::error_code ec;
  inputs.executable = fs::read_symlink("/proc/self/exe", ec);
  inputs.buildFolder = OIB_BUILD_DIR;
  inputs.sourceServers = OIB_SOURCE_SERVER_DIR;
  return inputs;
}

std::vector<ServerFolder> ServerFolders(const ServerFolderInputs& inputs) {
  std::vector<ServerFolder> folders;
  if (inputs.serverDir && !inputs.serverDir->empty())
    folders.push_back({*inputs.serverDir, ServerFolderOrigin::kEnvironment});
  // A relative $XDG_CONFIG_HOME is ignored, as the XDG base-directory rules say.
  if (IsAbsolute(inputs.configHome)) {
    folders.push_back(
        {fs::path(*inputs.configHome) / OIB_INSTALL_NAME / "servers", ServerFolderOrigin::kUser});
  } else if (IsAbsolute(inputs.home)) {
    folders.push_back({fs::path(*inputs.home) / ".config" / OIB_INSTALL_NAME / "servers",
                       ServerFolderOrigin::kUser});
  }
  if (!inputs.executable.empty()) {
    fs::path installed = inputs.executable.parent_path() / OIB_INSTALLED_SERVER_DIR_FROM_BIN;
    folders.push_back({installed.lexically_normal(), ServerFolderOrigin::kInstalled});
    if (!inputs.buildFolder.empty() && IsInside(inputs.executable, inputs.buildFolder))
      folders.push_back({inputs.sourceServers, ServerFolderOrigin::kSourceTree});
  }
  return folders;
}

std::vector<ServerFolder> DefaultServerFolders() {
  return ServerFolders(ProcessServerFolderInputs());
}

std::optional<ServerFile> FindServerFile(const std::vector<ServerFolder>& folders,
                                         std::u16string_view progID) {
  if (!IsValidProgID(progID)) return std::nullopt;
  std::string wanted = platform::AsciiLowered(platform::ToUtf8(progID));
  for (const ServerFolder& folder : folders) {
    std::map<std::string, ServerFile> files = FilesIn(folder);
    auto it = files.find(wanted);
    if (it != files.end()) return std::move(it->second);
  }
  return std::nullopt;
}

std::vector<ServerFile> ListServerFiles(const std::vector<ServerFolder>& folders) {
  std::map<std::string, ServerFile> all;
  for (const ServerFolder& folder : folders) all.merge(FilesIn(folder));  // keeps the first
  std::vector<ServerFile> list;
  list.reserve(all.size());
  for (auto& [key, file] : all) list.push_back(std::move(file));
  return list;
}

}  // namespace automation
