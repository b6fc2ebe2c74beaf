// The text of a tree node (internal to the widgets layer).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/ComError.h"

namespace widgets {

// Up to kInline code units lie in the node's record itself, so that the usual item names cost
// no allocation of their own and removing a node frees nothing further; longer texts lie on the
// heap. As big as a std::u16string.
class NodeText {
 public:
  static constexpr size_t kInline = 12;

  NodeText() = default;
  // Failure 7 for a text of more than 2^32 - 1 code units.
  explicit NodeText(std::u16string_view text) {
    if (text.size() > UINT32_MAX) platform::Raise(platform::err::kOutOfMemory);
    size_ = static_cast<uint32_t>(text.size());
    char16_t* to = chars_.local;
    if (size_ > kInline) to = chars_.heap = new char16_t[size_];
    std::copy(text.begin(), text.end(), to);
  }
  NodeText(const NodeText& other) : NodeText(other.view()) {}
  NodeText(NodeText&& other) noexcept : size_(other.size_), chars_(other.chars_) {
    other.size_ = 0;
  }
  NodeText& operator=(NodeText other) noexcept {
    std::swap(size_, other.size_);
    std::swap(chars_, other.chars_);
    return *this;
  }
  ~NodeText() {
    if (size_ > kInline) delete[] chars_.heap;
  }

  std::u16string_view view() const { return {size_ > kInline ? chars_.heap : chars_.local, size_}; }
  operator std::u16string_view() const { return view(); }
  size_t size() const { return size_; }

 private:
  uint32_t size_ = 0;
  union Chars {
    char16_t local[kInline];
    char16_t* heap;  // while size_ > kInline
  } chars_{};
};

static_assert(sizeof(NodeText) == 32);

}  // namespace widgets
