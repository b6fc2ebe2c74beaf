// Tests of the ordered server folders and of finding a ProgID's file across them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "automation/Catalog.h"
#include "automation/Namespace.h"
#include "automation/ServerFolders.h"

namespace automation {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  // mkdtemp writes the chosen name over the X characters, so it needs a string it can change, and
  // that string then holds the real path. If it fails the path stays empty, which tests must check
  // before they write below it.
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "oib_folders_XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~ScratchFolder() {
    // With an error code remove_all reports a failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Writes a flat namespace whose only leaf is named after the text.
  fs::path put(const fs::path& relative, std::string_view leaf = "Leaf") const {
    // The relative path may name folders that do not exist yet, such as user/sub.
    fs::create_directories((path_ / relative).parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the path is returned. The leaf name goes into the JSON unescaped and must hold no quote
    // or backslash.
    std::ofstream(path_ / relative)
        << R"({"organization": "flat", "leaves": [{"name": ")" << leaf << R"("}]})";
    return path_ / relative;
  }

 private:
  fs::path path_;
};

// Pairs of label and path can be compared and printed by the test framework as they are.
std::vector<std::pair<std::string, fs::path>> Described(const std::vector<ServerFolder>& folders) {
  std::vector<std::pair<std::string, fs::path>> described;
  for (const ServerFolder& f : folders) described.emplace_back(LabelOf(f.origin), f.path);
  return described;
}

// Earlier folders win in a lookup, so the order matters as much as the paths: the environment's
// folder, the user's, the installed one, then the source tree. The installed folder is found from
// the program file, by going up from its folder and into share: /opt/oib/bin/opcbrowse gives
// /opt/oib/share.
TEST(ServerFolders, OrderAndChoiceOfEachFolder) {
  using List = std::vector<std::pair<std::string, fs::path>>;
  const std::string installed = "/opt/oib/share/opc-item-browser/servers";
  // The values are, in order, the server folder, the configuration home, the home, the program
  // file, the build folder and the source tree's servers.
  ServerFolderInputs all{"/srv/servers",           "/cfg",       "/home/u",
                         "/opt/oib/bin/opcbrowse", "/src/build", "/src/data/servers"};
  struct Case {
    const char* what;
    ServerFolderInputs inputs;
    List expected;
  };
  // Changes a copy, so a case differs from the full set just in what its lambda touches.
  auto with = [&](auto change) {
    ServerFolderInputs inputs = all;
    change(inputs);
    return inputs;
  };
  const Case cases[] = {
      {"installed program",
       all,
       {{"OIB_SERVER_DIR", "/srv/servers"},
        {"user", "/cfg/opc-item-browser/servers"},
        {"installed", installed}}},
      {"program in its build folder",
       with([](auto& i) { i.executable = "/src/build/apps/opcbrowse/opcbrowse"; }),
       {{"OIB_SERVER_DIR", "/srv/servers"},
        {"user", "/cfg/opc-item-browser/servers"},
        {"installed", "/src/build/apps/share/opc-item-browser/servers"},
        {"source tree", "/src/data/servers"}}},
      {"a folder whose name only begins like the build folder's",
       with([](auto& i) {
         i.serverDir.reset();
         // The path begins with the text /src/build but is not inside that folder. A plain text
         // comparison would wrongly add the source tree here.
         i.executable = "/src/build-other/opcbrowse";
       }),
       {{"user", "/cfg/opc-item-browser/servers"},
        {"installed", "/src/share/opc-item-browser/servers"}}},
      {"empty OIB_SERVER_DIR, relative XDG_CONFIG_HOME",
       with([](auto& i) {
         // An empty variable counts as unset and adds no folder.
         i.serverDir = "";
         // A relative configuration home is ignored, and .config below the home takes its place.
         i.configHome = "cfg";
       }),
       {{"user", "/home/u/.config/opc-item-browser/servers"}, {"installed", installed}}},
      {"empty XDG_CONFIG_HOME",
       with([](auto& i) { i.configHome = ""; }),
       {{"OIB_SERVER_DIR", "/srv/servers"},
        {"user", "/home/u/.config/opc-item-browser/servers"},
        {"installed", installed}}},
      {"no home, no program file",
       with([](auto& i) {
         // Without a configuration home, a home and a program file, no folder can be derived, and
         // only the one given outright is left.
         i.configHome.reset();
         i.home.reset();
         i.executable.clear();
       }),
       {{"OIB_SERVER_DIR", "/srv/servers"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Described(ServerFolders(c.inputs)), c.expected) << c.what;
}

TEST(ServerFolders, ThisTestProgramSeesTheSourceTreeLast) {
  std::vector<ServerFolder> folders = DefaultServerFolders();
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.back().origin, ServerFolderOrigin::kSourceTree);
  // Both sides are brought to one form, since the same folder may be written with links or dots in
  // its path.
  EXPECT_EQ(fs::weakly_canonical(folders.back().path),
            fs::weakly_canonical(fs::path(OIB_SOURCE_DIR) / "data/servers"));
}

TEST(ServerFolders, TheFirstFolderWithTheFileWinsAndProgIDsNeverFormPaths) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path().empty());
  scratch.put("user/Sim.Demo.1.json", "Mine");
  scratch.put("user/sub/Only.Below.json");
  // This makes a folder whose name ends in .json, which must not count as a server file.
  scratch.put("user/Folder.json/inner.json");
  scratch.put("shipped/sim.demo.1.json", "Shipped");
  scratch.put("shipped/Shipped.Only.json");
  // The two names differ only in case, so they match the same ProgID; on a case-sensitive file
  // system both files exist.
  scratch.put("shipped/Twice.json", "Upper");
  scratch.put("shipped/twice.json", "Lower");
  scratch.put("shipped/.hidden.json");
  scratch.put("shipped/bad name.json");
  scratch.put("shipped/Umlaut\xC3\xA4.json");
  // This file is beside the server folders, so only a ProgID with .. in it could lead there.
  scratch.put("secret.json");
  // The first folder does not exist; it must be passed over without a failure.
  std::vector<ServerFolder> folders = {
      {scratch.path() / "missing", ServerFolderOrigin::kEnvironment},
      {scratch.path() / "user", ServerFolderOrigin::kUser},
      {scratch.path() / "shipped", ServerFolderOrigin::kInstalled}};

  // The ProgID matches file names in both folders without regard to case, and the user's folder
  // comes first.
  std::optional<ServerFile> demo = FindServerFile(folders, u"SIM.DEMO.1");
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->path, scratch.path() / "user/Sim.Demo.1.json");
  EXPECT_EQ(demo->folder.origin, ServerFolderOrigin::kUser);
  ASSERT_TRUE(FindServerFile(folders, u"Twice"));
  EXPECT_EQ(FindServerFile(folders, u"Twice")->path.filename(), "Twice.json");  // 'T' < 't'
  for (std::u16string_view bad :
       {u"", u".hidden", u"sub/Only.Below", u"../secret", u"..", u"Folder", u"bad name"})
    EXPECT_FALSE(FindServerFile(folders, bad)) << std::string(bad.begin(), bad.end());

  // The list is sorted by ProgID across the folders and names each ProgID once, with the folder
  // that wins: sim.demo.1 is hidden by the user's file. Names with a leading dot, a space or a
  // letter outside ASCII are left out.
  std::vector<std::pair<std::u16string, std::string>> listed;
  for (const ServerFile& f : ListServerFiles(folders))
    listed.emplace_back(f.progID, std::string(LabelOf(f.folder.origin)));
  EXPECT_EQ(listed,
            (std::vector<std::pair<std::u16string, std::string>>{
                {u"Shipped.Only", "installed"}, {u"Sim.Demo.1", "user"}, {u"Twice", "installed"}}));
}

TEST(ServerFolders, TheCatalogOpensTheUsersFileOverTheShippedOne) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path().empty());
  scratch.put("Sim.Demo.1.json", "Mine");
  Catalog catalog({{scratch.path(), ServerFolderOrigin::kUser},
                   {fs::path(OIB_SOURCE_DIR) / "data/servers", ServerFolderOrigin::kInstalled}});
  std::shared_ptr<const Namespace> demo = catalog.open(u"Sim.Demo.1");
  ASSERT_EQ(demo->allLeafCount(), 1u);
  EXPECT_EQ(demo->item(demo->allLeafAt(0)).name, u"Mine");
  // Sim.Flat.1 is not in the user's folder, so this shows that the search goes on to the next one.
  EXPECT_NO_THROW(catalog.open(u"Sim.Flat.1"));
}

}  // namespace
}  // namespace automation
