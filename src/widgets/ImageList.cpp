// This file implements the keyed image list and its output as PNG files.
#include "widgets/ImageList.h"

#include <png.h>

#include <algorithm>
#include <map>

#include "platform/AsciiCase.h"
#include "platform/ComError.h"

namespace widgets {

namespace {

// The key without a trailing "_<digit>".
std::u16string StemOf(const std::u16string& key) {
  size_t n = key.size();
  bool suffixed = n >= 2 && key[n - 2] == u'_' && key[n - 1] >= u'0' && key[n - 1] <= u'9';
  return suffixed ? key.substr(0, n - 2) : key;
}

// Copies the picture enlarged by scale with its top left corner at (x, y).
void Blit(const Picture& from, int scale, Picture& to, int x, int y) {
  if (from.rgba.size() != 4u * from.width * from.height) return;
  for (int py = 0; py < from.height * scale; ++py) {
    for (int px = 0; px < from.width * scale; ++px) {
      const uint8_t* src = &from.rgba[4 * ((py / scale) * from.width + px / scale)];
      std::copy(src, src + 4, &to.rgba[4 * ((y + py) * to.width + x + px)]);
    }
  }
}

}  // namespace

size_t ImageList::FoldedHash::operator()(std::u16string_view key) const {
  size_t hash = 14695981039346656037ull;  // FNV-1a over the folded units
  for (char16_t c : key) hash = (hash ^ platform::AsciiLower(c)) * 1099511628211ull;
  return hash;
}

bool ImageList::FoldedEqual::operator()(std::u16string_view a, std::u16string_view b) const {
  return platform::AsciiEqualsIgnoringCase(a, b);
}

void ImageList::add(std::u16string key, Picture picture) {
  auto found = byKey_.find(std::u16string_view(key));
  if (found != byKey_.end()) {
    pictures_[found->second] = std::move(picture);
    return;
  }
  byKey_.emplace(key, count());
  keys_.push_back(std::move(key));
  pictures_.push_back(std::move(picture));
}

int32_t ImageList::indexOf(std::u16string_view key) const {
  auto found = byKey_.find(key);
  return found == byKey_.end() ? -1 : found->second;
}

const Picture* ImageList::find(std::u16string_view key) const {
  int32_t index = indexOf(key);
  return index < 0 ? nullptr : &pictures_[index];
}

void WritePng(const Picture& picture, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  bool sized = picture.width > 0 && picture.height > 0 &&
               picture.rgba.size() == 4u * picture.width * picture.height;
  if (!sized ||
      !png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    throw platform::ComError(75, u"Path/File access error");
  }
}

void WriteContactSheet(const ImageList& images, const std::string& path) {
  constexpr int kScale = 4, kGap = 8;
  // Rows of the sheet: the list indexes of each stem, in the order the stems first appear; a row
  // whose stem is no key of its own leaves the first column empty.
  std::vector<std::vector<int32_t>> rows;
  std::map<std::u16string, size_t> rowOfStem;
  int cellWidth = 1, cellHeight = 1;
  for (int32_t i = 0; i < images.count(); ++i) {
    std::u16string stem = StemOf(images.key(i));
    auto [it, added] = rowOfStem.emplace(stem, rows.size());
    if (added) rows.emplace_back(stem == images.key(i) ? 0 : 1, -1);
    rows[it->second].push_back(i);
    cellWidth = std::max(cellWidth, images.picture(i).width * kScale);
    cellHeight = std::max(cellHeight, images.picture(i).height * kScale);
  }
  size_t columns = 1;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  Picture sheet;
  sheet.width = kGap + static_cast<int>(columns) * (cellWidth + kGap);
  sheet.height = kGap + static_cast<int>(rows.size()) * (cellHeight + kGap);
  sheet.rgba.assign(4u * sheet.width * sheet.height, 255);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c] < 0) continue;
      Blit(images.picture(rows[r][c]), kScale, sheet, kGap + int(c) * (cellWidth + kGap),
           kGap + int(r) * (cellHeight + kGap));
    }
  }
  WritePng(sheet, path);
}

}  // namespace widgets
