// Tests of the whole-file reader and writer: folders made, nothing partial left, no planted link
// followed, permissions kept and respected, no wait on a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "FailsWith.h"
#include "platform/FileText.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Writes files with WriteFileReplacing, reads them back with ReadFileBytes and checks contents,
// permissions, links and errors. Each test works in its own folder under the temporary directory,
// named by process id and test name so that tests running side by side do not meet. Many tests
// also count the entries there, which shows up a temporary file left behind.
class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("oib_file_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers of an earlier run with the same process id, which would upset the entry
    // counts; a missing folder is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& file) { return ReadFileBytes(file); }
  // Folders and links count as entries too, and links to folders are not entered.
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
  // A folder already holds the target name, so a file cannot take its place and the write has to
  // fail.
  fs::create_directories(dir_ / "blocked.csv");
  EXPECT_TRUE(
      testing::FailsWith([&] { WriteFileReplacing(dir_ / "blocked.csv", "x"); }, err::kFileAccess));
  WriteFileReplacing(file, "second\n");
  EXPECT_EQ(Read(file), "second\n");
  // A temporary file left by the failed write would make this four.
  EXPECT_EQ(EntriesIn(dir_), 3);  // deeper, out.csv, blocked.csv
}

TEST_F(FileTextTest, ALinkPlantedUnderATemporaryNameIsNotFollowed) {
  fs::path victim = dir_ / "victim.txt", file = dir_ / "settings.txt";
  WriteFileReplacing(victim, "precious\n");
  fs::path planted = file;
  // Appends to the file name itself; the / operator would have made a new path component.
  planted += ".tmp-" + std::to_string(getpid());  // the name a predictable writer would use
  fs::create_symlink(victim, planted);
  WriteFileReplacing(file, "new\n");
  EXPECT_EQ(Read(victim), "precious\n");
  EXPECT_EQ(Read(file), "new\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(EntriesIn(dir_), 3);  // victim, planted link, settings
}

TEST_F(FileTextTest, ALinkAsTheTargetIsReplacedNotWrittenThrough) {
  fs::path victim = dir_ / "victim.txt", file = dir_ / "out.csv";
  WriteFileReplacing(victim, "precious\n");
  fs::create_symlink(victim, file);
  WriteFileReplacing(file, "new\n");
  EXPECT_EQ(Read(victim), "precious\n");
  // Looks at the link itself, whereas Read would follow it; so this shows that the name now
  // belongs to a regular file.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Read(file), "new\n");
}

TEST_F(FileTextTest, AReplacedFileKeepsItsPermissions) {
  // All three modes let the owner write, so no write is refused. 0664 matters because a usual
  // umask of 022 would strip the group's write bit from a newly created file.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    const fs::path file = dir_ / "changes.csv";
    WriteFileReplacing(file, "first\n");
    fs::permissions(file, mode);
    WriteFileReplacing(file, "second\n");
    EXPECT_EQ(fs::status(file).permissions(), mode) << std::oct << int(mode);
    EXPECT_EQ(Read(file), "second\n");
  }
}

TEST_F(FileTextTest, AWriteProtectedTargetIsRefusedAndLeftAlone) {
  const fs::path file = dir_ / "out.csv";
  WriteFileReplacing(file, "precious\n");
  // Replacing a file by renaming needs write permission only on its folder, so the refusal must
  // come from looking at the target's own mode.
  fs::permissions(file, fs::perms(0444));
  EXPECT_TRUE(testing::FailsWith(
      [&] { WriteFileReplacing(file, "new\n"); }, err::kFileAccess,
      u"Path/File access error: " + file.u16string() + u" (no permission to write the file)"));
  EXPECT_EQ(Read(file), "precious\n");
  EXPECT_EQ(EntriesIn(dir_), 1);
}

TEST_F(FileTextTest, OnlyARegularFileIsRead) {
  const fs::path fifo = dir_ / "items.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading can block until a writer comes, so the read runs in its own thread;
  // std::launch::async rules out a deferred call, which would run only in get().
  auto read = std::async(std::launch::async, [&] {
    return testing::FailsWith(
        [&] { Read(fifo); }, err::kFileAccess,
        u"Path/File access error: " + fifo.u16string() + u" (not a regular file)");
  });
  if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Must not be a fatal failure: returning here would skip the release below, and the future's
    // destructor would then wait for the blocked thread forever.
    ADD_FAILURE() << "reading a FIFO waits for a writer";
    ::close(::open(fifo.c_str(), O_WRONLY));  // releases the reader
  }
  EXPECT_TRUE(read.get());
  // A folder can be opened for reading on POSIX, so it needs a message of its own, while a missing
  // file has a separate error number.
  EXPECT_TRUE(testing::FailsWith([&] { Read(dir_); }, err::kFileAccess,
                                 u"Path/File access error: " + dir_.u16string() + u" (a folder)"));
  EXPECT_TRUE(testing::FailsWith([&] { Read(dir_ / "none.csv"); }, err::kFileNotFound,
                                 u"File not found: " + (dir_ / "none.csv").u16string()));
}

}  // namespace
}  // namespace platform
