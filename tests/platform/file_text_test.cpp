// Tests of the whole-file writer: folders made, nothing partial left, no planted link followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FailsWith.h"
#include "platform/FileText.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::path(::testing::TempDir()) /
           ("oib_file_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run under the same name would spoil the entry counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& file) { return ReadFileBytes(file); }
  // Counts files, folders and links at every depth, without dir itself, so a forgotten temporary
  // file shows up as one entry too many.
  int EntriesIn(const fs::path& dir) const {
    int n = 0;
    for ([[maybe_unused]] auto& entry : fs::recursive_directory_iterator(dir)) ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(FileTextTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  fs::path file = dir_ / "deeper" / "out.csv";  // the folder is created
  WriteFileReplacing(file, "first\n");
  // A folder that holds the target name cannot be replaced by a file, so the write below must
  // fail.
  fs::create_directories(dir_ / "blocked.csv");
  EXPECT_TRUE(
      testing::FailsWith([&] { WriteFileReplacing(dir_ / "blocked.csv", "x"); }, err::kFileAccess));
  WriteFileReplacing(file, "second\n");
  EXPECT_EQ(Read(file), "second\n");
  EXPECT_EQ(EntriesIn(dir_), 3);  // deeper, out.csv, blocked.csv
}

TEST_F(FileTextTest, ALinkPlantedUnderATemporaryNameIsNotFollowed) {
  fs::path victim = dir_ / "victim.txt", file = dir_ / "settings.txt";
  WriteFileReplacing(victim, "precious\n");
  fs::path planted = file;
  planted += ".tmp-" + std::to_string(getpid());  // the name a predictable writer would use
  fs::create_symlink(victim, planted);
  WriteFileReplacing(file, "new\n");
  EXPECT_EQ(Read(victim), "precious\n");
  EXPECT_EQ(Read(file), "new\n");
  // is_symlink looks at the name itself and not at what it points to, so this shows that a regular
  // file stands there now.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(EntriesIn(dir_), 3);  // victim, planted link, settings
}

// Replacing must swap the directory entry; opening the target for writing would follow the link
// and overwrite the victim's content.
TEST_F(FileTextTest, ALinkAsTheTargetIsReplacedNotWrittenThrough) {
  fs::path victim = dir_ / "victim.txt", file = dir_ / "out.csv";
  WriteFileReplacing(victim, "precious\n");
  fs::create_symlink(victim, file);
  WriteFileReplacing(file, "new\n");
  EXPECT_EQ(Read(victim), "precious\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Read(file), "new\n");
}

}  // namespace
}  // namespace platform
