// This file implements imagesheet: it writes the tree's standard pictures as one PNG contact sheet.
#include <cstdio>
#include <exception>

#include "widgets/ImageList.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imagesheet OUTPUT.png\n");
    return 2;
  }
  try {
    widgets::WriteContactSheet(widgets::ImageList::Standard(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "imagesheet: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
