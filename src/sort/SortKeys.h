// The keys of the rows that CSort merges, read from the data on a row's first comparison and
// kept, so that a key is read and converted once however often the merge compares it.
//
// A key is read only when the merge compares its row, so a key that cannot be read or compared
// fails exactly at the comparison that first meets it. A failed read is not kept: the sort ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"

namespace sortkeys {

// Variant order: numbers by value before texts by 16-bit code units; Empty counts as 0 against a
// number and as "" against a text. Ties go to the left row, so equal keys keep their order.
class VariantOrderKeys {
 public:
  // Forgets every key; rows 0 to rows - 1 may then be compared.
  void Reset(size_t rows);

  // Whether the merge takes row a (left) before row b (right): a <= b. Reads a's key, then b's,
  // through fetch(row). Throws ComError: 94 for a Null key, 13 for an object, array or error.
  template <class Fetch>
  bool TakeLeft(int32_t a, int32_t b, const Fetch& fetch) {
    const Key& left = Get(a, fetch);
    const Key& right = Get(b, fetch);
    return NotAfter(left, right);
  }

 private:
  enum class Kind : uint8_t { Unread, Empty, Number, Text };
  struct Key {
    Kind kind = Kind::Unread;
    double number = 0;         // the value of a number; 0 for Empty
    std::u16string_view text;  // a text, viewing the data's own storage; "" for Empty
  };

  static Key Classify(const platform::Variant& v);

  static bool NotAfter(const Key& a, const Key& b) {
    if (a.kind != Kind::Text && b.kind != Kind::Text) return a.number <= b.number;
    if (a.kind == Kind::Number) return true;  // a number comes before any text
    if (b.kind == Kind::Number) return false;
    return a.text <= b.text;
  }

  template <class Fetch>
  const Key& Get(int32_t row, const Fetch& fetch) {
    Key& key = keys_[static_cast<size_t>(row)];
    if (key.kind == Kind::Unread) key = Classify(fetch(row));
    return key;
  }

  std::vector<Key> keys_;
};

// Text order: both keys as text, compared without regard to case by the user's locale. Each
// row keeps the collation sort key of its text, whose byte order is exactly that comparison
// with the same ties. Ties go to the right row, so equal keys come out reversed.
class TextOrderKeys {
 public:
  // Forgets every key; rows 0 to rows - 1 may then be compared.
  void Reset(size_t rows);

  // Whether the merge takes row a (left) before row b (right): a < b. Reads a's key, then b's,
  // through fetch(row). Throws ComError: 94 for a Null key, or what the text conversion raises.
  template <class Fetch>
  bool TakeLeft(int32_t a, int32_t b, const Fetch& fetch) {
    const Span left = Get(a, fetch);
    const Span right = Get(b, fetch);
    return View(left) < View(right);
  }

 private:
  static constexpr size_t kUnread = std::numeric_limits<size_t>::max();
  struct Span {
    size_t begin = 0;
    size_t end = kUnread;  // kUnread until the row's key has been read
  };

  Span Append(const platform::Variant& v);
  std::string_view View(Span s) const { return {bytes_.data() + s.begin, s.end - s.begin}; }

  template <class Fetch>
  Span Get(int32_t row, const Fetch& fetch) {
    Span& span = spans_[static_cast<size_t>(row)];
    if (span.end == kUnread) span = Append(fetch(row));
    return span;
  }

  std::string bytes_;  // the sort keys of all rows read so far, one after another
  std::vector<Span> spans_;
};

}  // namespace sortkeys
