// The folders where the simulation servers' namespace files are found, and the lookup of a
// ProgID's file across them.
//
// The folders, in lookup order (the first folder holding a ProgID's file wins, so a user's file
// shadows a shipped one of the same name):
//   1. $OIB_SERVER_DIR, when set and not empty;
//   2. the user's folder $XDG_CONFIG_HOME/opc-item-browser/servers (an unset, empty or relative
//      $XDG_CONFIG_HOME means ~/.config);
//   3. the installed share/opc-item-browser/servers, found relative to this program's file, so
//      that a relocated install keeps finding it;
//   4. the source tree's data/servers, only for a program run from inside its build folder.
// A ProgID's file is "<ProgID>.json", ASCII case ignored, found by listing each folder so that
// the ProgID never forms a path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace automation {

// Where a server folder came from.
enum class ServerFolderOrigin {
  kEnvironment,  // $OIB_SERVER_DIR
  kUser,         // the user's configuration folder
  kInstalled,    // the share folder of the installed program
  kSourceTree,   // the source tree, for a program in its build folder
  kGiven,        // a folder a host or test names itself
};

// A short English label for listings: "OIB_SERVER_DIR", "user", "installed", "source tree",
// "given".
std::string_view LabelOf(ServerFolderOrigin origin);

struct ServerFolder {
  std::filesystem::path path;
  ServerFolderOrigin origin;
};

// What the folders are computed from. ProcessServerFolderInputs() gives this process's.
struct ServerFolderInputs {
  std::optional<std::string> serverDir;   // $OIB_SERVER_DIR
  std::optional<std::string> configHome;  // $XDG_CONFIG_HOME
  std::optional<std::string> home;        // $HOME, else the home folder of the user's account
  std::filesystem::path executable;       // this program's file (empty when unknown)
  std::filesystem::path buildFolder;      // the build folder the program was built in
  std::filesystem::path sourceServers;    // the source tree's data/servers
};

ServerFolderInputs ProcessServerFolderInputs();

// The folders in lookup order. The user's folder and the installed one are listed whether or not
// they exist; the installed one needs a known executable.
std::vector<ServerFolder> ServerFolders(const ServerFolderInputs& inputs);

// This process's folders: ServerFolders(ProcessServerFolderInputs()).
std::vector<ServerFolder> DefaultServerFolders();

// A namespace file and the folder it was found in.
struct ServerFile {
  std::u16string progID;  // as the file's name spells it, less ".json"
  std::filesystem::path path;
  ServerFolder folder;
};

// The file of the ProgID in the first folder that has one; nullopt for an invalid ProgID or
// when no folder has it. Of names in one folder that differ only in case, the first in byte
// order counts.
std::optional<ServerFile> FindServerFile(const std::vector<ServerFolder>& folders,
                                         std::u16string_view progID);

// Every ProgID that has a file in some folder, each with the file that FindServerFile gives,
// sorted by ProgID without regard to ASCII case. Unreadable or missing folders are skipped.
std::vector<ServerFile> ListServerFiles(const std::vector<ServerFolder>& folders);

}  // namespace automation
