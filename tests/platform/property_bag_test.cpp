// Tests of the property bags in memory and in a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "FailsWith.h"
#include "platform/PropertyBag.h"
#include "platform/Utf.h"

namespace platform {
namespace {

using testing::FailsWith;

TEST(MemoryPropertyBag, ReadsDefaultsUntilWritten) {
  MemoryPropertyBag bag;
  EXPECT_EQ(bag.read(u"Separator", Variant::Int16(255)).asInteger(), 255);
  EXPECT_FALSE(bag.has(u"Separator"));
  bag.write(u"Separator", Variant::Int16(255), Variant::Int16(255));  // defaults are kept too
  bag.write(u"Language", Variant::Int32(1033), Variant::Int32(1031));
  // Writing a key again replaces its value but keeps its place, so Separator still comes first in
  // keys() below.
  bag.write(u"Separator", Variant::Int16(46), Variant::Int16(255));
  EXPECT_TRUE(bag.has(u"Separator"));
  EXPECT_FALSE(bag.has(u"separator"));  // keys compare exactly
  EXPECT_EQ(bag.read(u"Separator", Variant()).asInteger(), 46);
  // The key differs in case from the one written, so the default comes back.
  EXPECT_EQ(bag.read(u"language", Variant(u"x")).asText(), u"x");
  EXPECT_EQ(bag.keys(), (std::vector<std::u16string>{u"Separator", u"Language"}));
}

class FilePropertyBagTest : public ::testing::Test {
 protected:
  // Only the path is chosen here; the file does not exist until a test writes it, which the test
  // of a missing file relies on.
  void SetUp() override {
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("oib_bag_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Binary mode keeps carriage returns and byte-order marks as given. The stream is a temporary,
  // so it is flushed and closed at the end of the statement, before a bag reads the file.
  void writeFile(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::string readFile() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::u16string name() const { return path_.u16string(); }

  std::filesystem::path path_;
};

// The mark after a number carries its type: % for Int16, & for Int32 and # for Double, so 255%
// comes back as an Int16. Texts stand in quotes, with quotes and line feeds escaped, which keeps
// each entry on one line.
TEST_F(FilePropertyBagTest, SavesAndLoadsEveryValueWithItsType) {
  FilePropertyBag bag(path_);
  bag.write(u"OPCServerProgID", Variant(u"Sim.Server.1"), Variant(u""));
  bag.write(u"ComputerName", Variant(u""), Variant(u""));
  bag.write(u"Separator", Variant::Int16(255), Variant::Int16(255));
  bag.write(u"CompareField", Variant::Int32(1), Variant::Int32(1));
  bag.write(u"ShowSystemItems", Variant::Bool(false), Variant::Bool(false));
  bag.write(u"SystemItemInitString", Variant(u"_\"ÿ\"\n"), Variant(u""));
  bag.write(u"Ratio", Variant::Double(0.1), Variant());
  bag.save();
  EXPECT_EQ(readFile(),
            "OPCServerProgID = \"Sim.Server.1\"\n"
            "ComputerName = \"\"\n"
            "Separator = 255%\n"
            "CompareField = 1&\n"
            "ShowSystemItems = False\n"
            "SystemItemInitString = \"_\\\"ÿ\\\"\\n\"\n"
            "Ratio = 0.1#\n");

  // A second bag does the loading, so nothing can come from the memory of the first.
  FilePropertyBag loaded(path_);
  loaded.load();
  EXPECT_EQ(loaded.keys(), bag.keys());
  for (const std::u16string& key : bag.keys()) {
    EXPECT_TRUE(Identical(loaded.read(key, Variant()), bag.read(key, Variant()))) << ToUtf8(key);
  }
}

TEST_F(FilePropertyBagTest, CommentsBlankLinesAndCarriageReturns) {
  // The content mixes a byte-order mark before a comment, both kinds of line end, blanks around
  // keys and values, an entry without blanks at the equals sign, and a last line with no end.
  writeFile("\xEF\xBB\xBF# settings\r\n\r\n   Language=1033&\r\n\tSorted =  True  \n# end");
  FilePropertyBag bag(path_);
  bag.load();
  EXPECT_EQ(bag.keys(), (std::vector<std::u16string>{u"Language", u"Sorted"}));
  EXPECT_EQ(bag.read(u"Language", Variant()).asInteger(), 1033);
  EXPECT_TRUE(bag.read(u"Sorted", Variant()).asBool());
}

// Columns count from 1 within the whole line, not within the value: in Separator = 70000% the
// number starts at column 13. For a missing value the column is one past the end, 5 after the four
// characters of the first part.
TEST_F(FilePropertyBagTest, MalformedFilesNameFileLineAndFault) {
  struct Case {
    std::string content;
    std::u16string fault;
  } cases[] = {
      {"A = 1&\nB 2&\n", u"line 2: expected key = value"},
      {"= 1&\n", u"line 1: expected key = value"},
      {"A = 1&\nA = 2&\n", u"line 2: the key A appears a second time"},
      {"A = \n", u"line 1: Invalid literal at column 5: expected a value"},
      {"\n\nSeparator = 70000%\n",
       u"line 3: Invalid literal at column 13: 70000 is outside the range of Int16"},
      {"A = \"x\" junk\n", u"line 1: Invalid literal at column 9: unexpected text after the value"},
      {"A = \"\xFF\"\n", u"line 1: not valid UTF-8"},
      // After the byte-order mark, a second one would begin the key.
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "A = 1&\n",
       u"line 1: a key cannot begin with U+FEFF"},
      // A key that could not be written again.
      {"A\x7F"
       "B = 1&\n",
       u"line 1: expected key = value"},
  };
  for (const Case& c : cases) {
    writeFile(c.content);
    FilePropertyBag bag(path_);
    // This entry is not in the file, so it would be lost if load cleared the bag before the whole
    // file had been read.
    bag.write(u"Kept", Variant::Int32(1), Variant());
    EXPECT_TRUE(FailsWith([&] { bag.load(); }, 321, name() + u", " + c.fault)) << c.content;
    EXPECT_TRUE(bag.has(u"Kept"));  // a failed load leaves the bag as it was
  }
}

TEST_F(FilePropertyBagTest, MissingFileAndBadKeysAndValues) {
  FilePropertyBag bag(path_);
  EXPECT_TRUE(FailsWith([&] { bag.load(); }, 53, u"File not found: " + name()));
  // Blanks, the equals sign and a leading # would be read back as structure, a lone surrogate such
  // as 0xD800 has no valid UTF-8 form, and a leading U+FEFF would look like a byte-order mark.
  for (const std::u16string& key : std::vector<std::u16string>{
           u"", u"a b", u"a=b", u"#a", u"a\tb", std::u16string(1, 0xD800), u"\uFEFFa"}) {
    EXPECT_TRUE(FailsWith([&] { bag.write(key, Variant(), Variant()); }, 5)) << ToUtf8(key);
  }
  EXPECT_TRUE(
      FailsWith([&] { bag.write(u"Obj", Variant(std::make_shared<Object>()), Variant()); }, 13));
  // A refused write leaves no entry behind, neither for a bad key nor for a value that cannot be
  // stored.
  EXPECT_TRUE(bag.keys().empty());
  // The path is now a regular file, so no folder can be made beneath it and save fails.
  writeFile("");
  FilePropertyBag underAFile(path_ / "no" / "dir.txt");
  EXPECT_TRUE(FailsWith([&] { underAFile.save(); }, 75));
  // The folder exists, so loading it is an access failure, 75, and not the 53 of a missing file.
  FilePropertyBag directory(::testing::TempDir());
  EXPECT_TRUE(FailsWith([&] { directory.load(); }, 75));
}

TEST_F(FilePropertyBagTest, SavingCreatesAMissingFolder) {
  std::filesystem::path folder = path_;
  folder += ".d";
  FilePropertyBag bag(folder / "new" / "s.txt");
  bag.write(u"Sorted", Variant::Bool(true), Variant());
  bag.save();
  FilePropertyBag loaded(folder / "new" / "s.txt");
  loaded.load();
  EXPECT_TRUE(loaded.read(u"Sorted", Variant()).asBool());
  // TearDown removes only path_, and this folder has another name, so the test clears it away
  // itself.
  std::filesystem::remove_all(folder);
}

TEST_F(FilePropertyBagTest, AValueThatDoesNotFitNamesTheFileTheLineAndTheKey) {
  writeFile("# settings\nLanguage = \"abc\"\nSeparator = 1e9#\n");
  FilePropertyBag bag(path_);
  // Loading succeeds because 1e9# is a well-formed Double; that it is too large shows only when a
  // caller converts it.
  bag.load();
  EXPECT_TRUE(FailsWith([&] { throw bag.valueFailure(u"Separator", ComError(err::kOverflow)); },
                        err::kBadFileFormat, name() + u", line 3: Separator: Overflow"));
  EXPECT_TRUE(FailsWith([&] { throw bag.valueFailure(u"Sorted", ComError(err::kOverflow)); },
                        err::kOverflow, u"Overflow"));  // not from the file: as it was
}

}  // namespace
}  // namespace platform
