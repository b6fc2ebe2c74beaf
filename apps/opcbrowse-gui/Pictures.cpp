// This file implements the conversion of the image list's pictures into QImages.
#include "opcbrowse-gui/Pictures.h"

#include <algorithm>

namespace gui {

// Converts the image list's pictures once, when a Pictures is built, and then answers lookups by
// key with the list's own index. The converted images therefore have to stay in the list's order,
// and the list, held by reference, has to outlive the object.
QImage ImageOf(const widgets::Picture& picture) {
  // Negative sides count as 0, so a picture without area or with too few bytes gives a null
  // QImage; 16 x 16 needs 1024 bytes.
  size_t needed = size_t(std::max(0, picture.width)) * size_t(std::max(0, picture.height)) * 4;
  if (needed == 0 || picture.rgba.size() < needed) return QImage();
  QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
  const uint8_t* source = picture.rgba.data();
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* line = image.scanLine(y);
    for (int x = 0; x < picture.width; ++x, source += 4, line += 4) {
      bool mask = source[0] == widgets::kMaskGrey && source[1] == widgets::kMaskGrey &&
                  source[2] == widgets::kMaskGrey;
      line[0] = source[0];
      line[1] = source[1];
      line[2] = source[2];
      line[3] = mask ? 0 : source[3];
    }
  }
  return image;
}

Pictures::Pictures(const widgets::ImageList& images) : images_(images) {
  converted_.reserve(size_t(images.count()));
  for (int32_t i = 0; i < images.count(); ++i) converted_.push_back(ImageOf(images.picture(i)));
}

const QImage* Pictures::find(std::u16string_view key) const {
  int32_t index = images_.indexOf(key);
  // The pointer leads into converted_, so it is good only as long as this object.
  return index < 0 ? nullptr : &converted_[size_t(index)];
}

}  // namespace gui
