// This file implements imagesheet: it writes the tree's standard pictures as one PNG contact
// sheet, or the application icon drawn from the closed-folder picture.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/ComError.h"
#include "widgets/ImageList.h"

namespace {

constexpr int kIconSide = 16;  // the folder is the right 16 x 16 half of its 32 x 16 picture

// The closed folder's half of its picture enlarged to size x size, the mask colour transparent.
widgets::Picture FolderIcon(int size) {
  const widgets::Picture* folder = widgets::ImageList::Standard().find(u"imgOrdnerZu");
  if (!folder) throw platform::ComError(35601, u"Element not found");
  int scale = size / kIconSide;
  widgets::Picture icon{size, size, std::vector<uint8_t>(4u * size * size)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t* from = &folder->rgba[4 * ((y / scale) * folder->width + 16 + x / scale)];
      uint8_t* to = &icon.rgba[4 * (y * size + x)];
      bool mask = from[0] == widgets::kMaskGrey && from[1] == widgets::kMaskGrey &&
                  from[2] == widgets::kMaskGrey;
      for (int i = 0; i < 3; ++i) to[i] = from[i];
      to[3] = mask ? 0 : from[3];
    }
  }
  return icon;
}

// An icon side: a multiple of 16 from 16 to 512.
int IconSize(std::string_view text) {
  int size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  bool ok = error == std::errc() && end == text.data() + text.size() && size >= kIconSide &&
            size <= 512 && size % kIconSide == 0;
  return ok ? size : 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: imagesheet OUTPUT.png\n"
               "       imagesheet --icon SIZE OUTPUT.png   (SIZE: 16, 32, ... 512)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool icon = argc == 4 && std::string_view(argv[1]) == "--icon";
  if (argc != 2 && !icon) return Usage();
  int size = icon ? IconSize(argv[2]) : 0;
  if (icon && size == 0) return Usage();
  const char* output = argv[argc - 1];
  try {
    if (icon) {
      widgets::WritePng(FolderIcon(size), output);
    } else {
      widgets::WriteContactSheet(widgets::ImageList::Standard(), output);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "imagesheet: %s: %s\n", output, e.what());
    return 1;
  }
  return 0;
}
