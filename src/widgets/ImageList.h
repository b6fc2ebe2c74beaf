// The image list of the tree: pictures addressed by key, and their output as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace widgets {

// An RGBA picture, rows from the top, 4 bytes a pixel.
struct Picture {
  int width = 32;
  int height = 16;
  std::vector<uint8_t> rgba;
};

// The list's mask colour: pixels of this colour are the transparent background.
inline constexpr uint8_t kMaskGrey = 240;

class ImageList {
 public:
  ImageList() = default;
  // Appends a picture; a key already present (ignoring ASCII case) replaces that entry's picture.
  void add(std::u16string key, Picture picture);

  int32_t count() const { return static_cast<int32_t>(keys_.size()); }
  // Keys compare without regard to ASCII letter case. -1 when the key is not in the list.
  int32_t indexOf(std::u16string_view key) const;
  bool contains(std::u16string_view key) const { return indexOf(key) >= 0; }
  const Picture* find(std::u16string_view key) const;  // nullptr when absent
  // REQUIRES: 0 <= index < count().
  const std::u16string& key(int32_t index) const { return keys_[index]; }
  const Picture& picture(int32_t index) const { return pictures_[index]; }
  // All keys in list order.
  const std::vector<std::u16string>& keys() const { return keys_; }

  // The 119 node pictures (32 x 16), drawn once on first use.
  static const ImageList& Standard();

 private:
  std::vector<std::u16string> keys_;
  std::vector<Picture> pictures_;
  // Keys hashed and compared without regard to ASCII case, looked up without copying.
  struct FoldedHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view key) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
  };
  std::unordered_map<std::u16string, int32_t, FoldedHash, FoldedEqual> byKey_;
};

// Writes the picture as an RGBA PNG file. A file that cannot be written is failure 75
// "Path/File access error".
void WritePng(const Picture& picture, const std::string& path);

// One PNG with every picture of the list, each enlarged 4 times: one row per stem (the key
// without a trailing "_<digit>"), its pictures in list order, the plain stem in the first column.
void WriteContactSheet(const ImageList& images, const std::string& path);

}  // namespace widgets
