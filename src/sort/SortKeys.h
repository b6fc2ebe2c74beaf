// The keys of the rows that CSort merges, in Variant order and in text order.
//
// Each order keeps two buffers of keys that move in step with CSort's two buffers of row
// numbers, so that a merge reads the keys of its runs one after another instead of looking each
// up by row. Every key is read from the data once, in row order, before the first merge. That
// fails on the row that reading each key at its row's first comparison would fail on: the first
// pass compares rows 0 and 1, then 2 and 3, and so on, and a row left over is compared later,
// when all others have been read, so the lowest row that cannot be read is always the one
// shown; a single row is never compared and is not read.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Variant.h"

namespace sortkeys {

// Buffers 0 and 1 of keys, parallel to the buffers of row numbers.
template <class Key>
struct KeyBuffers {
  static_assert(std::is_trivially_default_constructible_v<Key>, "buffers are left unwritten");

  std::array<std::unique_ptr<Key[]>, 2> buffer;

  // Both buffers get room for `rows` keys, left unwritten: the reading fills buffer 0 and the
  // first pass buffer 1 before either is read, so clearing them would only cost time.
  void Reset(size_t rows) {
    for (std::unique_ptr<Key[]>& b : buffer) b = std::make_unique_for_overwrite<Key[]>(rows);
  }
  // Copies the keys at positions first..last of buffer iSource into the other buffer.
  void CopyRange(int iSource, size_t first, size_t last) {
    const Key* source = buffer[iSource].get();
    std::copy(source + first, source + last + 1, buffer[1 - iSource].get() + first);
  }
};

// Variant order: numbers by value before texts by 16-bit code units; Empty counts as 0 against a
// number and as "" against a text. Ties go to the left row, so equal keys keep their order.
class VariantOrder {
 public:
  enum class Kind : uint8_t { Empty, Number, Text };
  struct Key {
    Kind kind;
    const char16_t* text;  // a text, in the data's own storage
    union {
      double number;  // the value of a number; 0 for Empty
      size_t length;  // of a text
    };
  };

  void Reset(size_t rows) { keys.Reset(rows); }
  // Throws ComError: 94 for Null, 13 for an object, an array or an error value.
  static Key Read(const platform::Variant& v);
  // Whether the merge takes a (left) before b (right): a <= b.
  static bool TakeLeft(const Key& a, const Key& b) {
    if (a.kind != Kind::Text && b.kind != Kind::Text) return a.number <= b.number;
    if (a.kind == Kind::Number) return true;  // a number comes before any text
    if (b.kind == Kind::Number) return false;
    return std::u16string_view(a.text, a.length) <= std::u16string_view(b.text, b.length);
  }

  KeyBuffers<Key> keys;
};

// Text order: both keys as text, compared without regard to case by the user's locale, through
// the collation sort key of each text, whose byte order is exactly that comparison with the same
// ties. Ties go to the right row, so equal keys come out reversed.
class TextOrder {
 public:
  struct Key {
    static constexpr size_t kHead = 40;
    static constexpr uint64_t kNoTail = std::numeric_limits<uint64_t>::max();
    // The sort key's first bytes, then zeros; a sort key holds no zero byte, so the heads of two
    // keys compare as the keys' beginnings do.
    std::array<char, kHead> head;
    // Where the bytes after the head lie, ended by a zero byte; kNoTail for a key that fits.
    uint64_t tail;
  };

  void Reset(size_t rows) {
    keys.Reset(rows);
    tails_.clear();
  }
  // Throws ComError: 94 for Null, or what the conversion to text raises.
  Key Read(const platform::Variant& v);
  // Whether the merge takes a (left) before b (right): a < b.
  bool TakeLeft(const Key& a, const Key& b) const {
    const int head = std::memcmp(a.head.data(), b.head.data(), Key::kHead);
    if (head != 0) return head < 0;
    // Equal heads: a key that ends within its head is a prefix of the other, so it is the
    // smaller one unless both end there (then they are equal, and the right one goes first).
    if (a.tail == Key::kNoTail || b.tail == Key::kNoTail) return b.tail != Key::kNoTail;
    return std::strcmp(tails_.data() + a.tail, tails_.data() + b.tail) < 0;
  }

  KeyBuffers<Key> keys;

 private:
  std::string tails_;    // the bytes after the head of every longer key, each ended by a zero
  std::string sortKey_;  // the sort key of the row being read, kept to reuse its storage
};

}  // namespace sortkeys
