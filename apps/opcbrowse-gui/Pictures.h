// The image list's pictures as QImages, made once from the RGBA pictures the image list draws.
#pragma once

#include <QImage>
#include <string_view>
#include <vector>

#include "widgets/ImageList.h"

namespace gui {

// A QImage of an RGBA picture; pixels of the list's mask colour become transparent, as an image
// list with a mask colour draws them.
QImage ImageOf(const widgets::Picture& picture);

class Pictures {
 public:
  explicit Pictures(const widgets::ImageList& images);
  // The picture of a key (ignoring ASCII case), or nullptr for a key the list does not hold.
  const QImage* find(std::u16string_view key) const;

 private:
  const widgets::ImageList& images_;
  std::vector<QImage> converted_;  // in list order
};

}  // namespace gui
