// The keys of the rows that CSort merges, in Variant order and in text order.
//
// Each order keeps two buffers of keys that move in step with CSort's two buffers of row
// numbers, so that a merge reads the keys of its runs one after another instead of looking each
// up by row. A key is read from the data on the first comparison of its row, so a key that
// cannot be read or compared fails exactly at that comparison; a failed key is not kept.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"

namespace sortkeys {

// Buffers 0 and 1 of keys, parallel to the buffers of row numbers.
template <class Key>
struct KeyBuffers {
  std::array<std::vector<Key>, 2> buffer;

  // Both buffers get `rows` keys, none of them read yet.
  void Reset(size_t rows) {
    for (std::vector<Key>& b : buffer) b.assign(rows, Key{});
  }
  // Copies the keys from position `from` to the end of buffer iSource into the other buffer.
  void CopyTail(int iSource, size_t from) {
    const std::vector<Key>& source = buffer[iSource];
    std::copy(source.begin() + from, source.end(), buffer[1 - iSource].begin() + from);
  }
};

// Variant order: numbers by value before texts by 16-bit code units; Empty counts as 0 against a
// number and as "" against a text. Ties go to the left row, so equal keys keep their order.
class VariantOrder {
 public:
  enum class Kind : uint8_t { Unread, Empty, Number, Text };
  struct Key {
    Kind kind = Kind::Unread;
    double number = 0;         // the value of a number; 0 for Empty
    std::u16string_view text;  // a text, viewing the data's own storage; "" for Empty
  };

  void Reset(size_t rows) { keys.Reset(rows); }
  static bool IsRead(const Key& key) { return key.kind != Kind::Unread; }
  // Throws ComError: 94 for Null, 13 for an object, an array or an error value.
  static Key Read(const platform::Variant& v);
  // Whether the merge takes a (left) before b (right): a <= b.
  static bool TakeLeft(const Key& a, const Key& b) {
    if (a.kind != Kind::Text && b.kind != Kind::Text) return a.number <= b.number;
    if (a.kind == Kind::Number) return true;  // a number comes before any text
    if (b.kind == Kind::Number) return false;
    return a.text <= b.text;
  }

  KeyBuffers<Key> keys;
};

// Text order: both keys as text, compared without regard to case by the user's locale, through
// the collation sort key of each text, whose byte order is exactly that comparison with the same
// ties. Ties go to the right row, so equal keys come out reversed.
class TextOrder {
 public:
  struct Key {
    static constexpr size_t kHead = 36;
    static constexpr uint32_t kUnread = std::numeric_limits<uint32_t>::max();
    // The sort key's first bytes, then zeros; a sort key holds no zero byte, so the heads of two
    // keys compare as the keys' beginnings do.
    std::array<char, kHead> head{};
    uint32_t length = kUnread;  // of the whole sort key
    uint64_t tail = 0;          // where the bytes after the head lie, for a longer key
  };

  void Reset(size_t rows) {
    keys.Reset(rows);
    tails_.clear();
  }
  static bool IsRead(const Key& key) { return key.length != Key::kUnread; }
  // Throws ComError: 94 for Null, or what the conversion to text raises.
  Key Read(const platform::Variant& v);
  // Whether the merge takes a (left) before b (right): a < b.
  bool TakeLeft(const Key& a, const Key& b) const {
    const int head = std::memcmp(a.head.data(), b.head.data(), Key::kHead);
    if (head != 0) return head < 0;
    // Equal heads: a key that ends within its head is a prefix of the other, so it is the
    // smaller one unless both are as long (then they are equal, and the right one goes first).
    if (a.length <= Key::kHead || b.length <= Key::kHead) return a.length < b.length;
    return Tail(a) < Tail(b);
  }

  KeyBuffers<Key> keys;

 private:
  std::string_view Tail(const Key& key) const {
    return {tails_.data() + key.tail, key.length - Key::kHead};
  }

  std::string tails_;  // the bytes after the head of every longer key, one after another
};

}  // namespace sortkeys
