// Tests of the image list: the standard keys, the motifs of the pictures and the PNG output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "platform/FailsWith.h"
#include "platform/Utf.h"
#include "widgets/ImageList.h"

namespace widgets {
namespace {

using platform::testing::FailsWith;

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};

// Pixels lie row by row, four bytes each: (5, 9) in a picture 32 wide starts at byte 4 * (9 * 32 +
// 5) = 1172. The fourth byte is left out of comparisons, and x and y must lie inside the picture.
Pixel At(const Picture& p, int x, int y) {
  const uint8_t* q = &p.rgba[4 * (y * p.width + x)];
  return {q[0], q[1], q[2]};
}

constexpr Pixel kMask{240, 240, 240};
constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kWhite{255, 255, 255};

TEST(StandardImages, HoldThe119KeysOfTheFamilies) {
  const ImageList& list = ImageList::Standard();
  // 13 stems, their 13 "imga" twins and 3 more make 29, each with four keys: 116, and the three
  // imgMVBit keys bring it to 119.
  EXPECT_EQ(list.count(), 119);
  std::vector<std::u16string> stems = {
      u"imgI1", u"imgU1",      u"imgI2",     u"imgU2",   u"imgI4",       u"imgU4",    u"imgR4",
      u"imgR8", u"imgBoolean", u"imgString", u"imgDate", u"imgVariable", u"imgStruct"};
  // The bound is a fixed 13 because the vector grows inside the loop. substr(3) drops "img", so
  // imgI1 gives imgaI1.
  for (size_t i = 0; i < 13; ++i) stems.push_back(u"imga" + stems[i].substr(3));
  for (const char16_t* s : {u"imgNothing", u"imgOrdnerZu", u"imgOrdnerAuf"}) stems.push_back(s);
  for (const auto& stem : stems) {
    for (const char16_t* suffix : {u"", u"_0", u"_1", u"_2"}) {
      EXPECT_TRUE(list.contains(stem + suffix)) << platform::ToUtf8(stem + suffix);
    }
  }
  for (const char16_t* key : {u"imgMVBit_0", u"imgMVBit_1", u"imgMVBit_2", u"IMGmvbit_2"}) {
    EXPECT_TRUE(list.contains(key));
  }
  EXPECT_FALSE(list.contains(u"imgMVBit"));
  EXPECT_FALSE(list.contains(u"imgOrdnerZu_3"));
  for (int32_t i = 0; i < list.count(); ++i) {
    EXPECT_EQ(list.picture(i).width, 32);
    EXPECT_EQ(list.picture(i).height, 16);
    EXPECT_EQ(list.picture(i).rgba.size(), 32u * 16 * 4);
  }
}

TEST(StandardImages, CheckBoxAtTheLeftShowsTheState) {
  const ImageList& list = ImageList::Standard();
  const Picture& plain = *list.find(u"imgR8");
  const Picture& off = *list.find(u"imgR8_0");
  const Picture& on = *list.find(u"imgR8_1");
  const Picture& part = *list.find(u"imgR8_2");
  for (const Picture* p : {&off, &on, &part}) {
    EXPECT_EQ(At(*p, 0, 0), kBlack);
    EXPECT_EQ(At(*p, 14, 14), kBlack);
    EXPECT_EQ(At(*p, 15, 15), kMask);
  }
  // The same pixel tells the three states apart: white when off, black when on, grey when partly
  // checked.
  EXPECT_EQ(At(off, 5, 9), kWhite);
  EXPECT_EQ(At(on, 5, 9), kBlack);  // the tick's corner
  EXPECT_EQ(At(part, 5, 9), (Pixel{128, 128, 128}));
  EXPECT_EQ(At(part, 2, 2), (Pixel{200, 200, 200}));
  EXPECT_EQ(At(plain, 0, 0), kMask);  // the stem is the icon alone
  // Just the right half, x from 16 to 31, is compared, where the icon lies; the left half differs
  // by the check box.
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) EXPECT_EQ(At(plain, x, y), At(on, x, y));
  }
}

TEST(StandardImages, BracketedFamiliesAddBracketsToTheSameIcon) {
  const ImageList& list = ImageList::Standard();
  const Picture& plain = *list.find(u"imgDate_1");
  const Picture& bracketed = *list.find(u"imgaDate_1");
  EXPECT_EQ(At(bracketed, 16, 7), kBlack);
  EXPECT_EQ(At(bracketed, 31, 7), kBlack);
  EXPECT_EQ(At(plain, 16, 7), kMask);
  // Columns 16, 17, 30 and 31 are left out because the brackets take up the edges of the icon
  // half.
  for (int y = 0; y < 16; ++y) {
    for (int x = 18; x < 30; ++x) EXPECT_EQ(At(plain, x, y), At(bracketed, x, y));
  }
}

TEST(ImageList, WritesReadablePngFiles) {
  auto dir = std::filesystem::temp_directory_path() / "widgets_image_list_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "sheet.png").string();
  WriteContactSheet(ImageList::Standard(), path);
  png_image image{};
  // libpng's simplified interface needs the version set and the rest zeroed before it reads.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // 30 rows of stems, at most 4 pictures a row, each 128 x 64 with gaps of 8.
  EXPECT_EQ(image.width, 8u + 4 * (128 + 8));
  // The 29 stems and one row for imgMVBit make 30 rows: 8 + 30 * 72 = 2168 pixels.
  EXPECT_EQ(image.height, 8u + 30 * (64 + 8));
  // Starting to read allocates reader state. The pixels are not read to the end here, so it has to
  // be released by hand.
  png_image_free(&image);
  // The folder "no" is never created, so the file cannot be opened for writing.
  EXPECT_TRUE(FailsWith(
      [&] { WritePng(ImageList::Standard().picture(0), (dir / "no" / "x.png").string()); }, 75,
      u"Path/File access error"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace widgets
