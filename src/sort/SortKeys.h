// The keys of the rows that CSort sorts, in Variant order and in text order.
//
// Every key is read from the data once, in row order, before anything is compared. That fails
// on the row that the merge sort, reading each key at its row's first comparison, would fail on:
// its first pass compares rows 0 and 1, then 2 and 3, and so on, and a row left over is compared
// later, when all others have been read, so the lowest row that cannot be read is always the one
// shown; a single row is never compared and is not read.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ExactNumber.h"
#include "platform/TextCompare.h"
#include "platform/Variant.h"
#include "sort/Buffer.h"
#include "sort/RadixSort.h"

namespace sortkeys {

// Buffers 0 and 1 of keys, parallel to the merge's buffers of row numbers.
template <class Key>
struct KeyBuffers {
  std::array<Buffer<Key>, 2> buffer;

  // Buffer 0 gets room for `rows` keys, left unwritten: they are filled before they are read.
  void Reset(size_t rows) {
    buffer[0] = MakeBuffer<Key>(rows);
    buffer[1].reset();
  }
  // Buffer 1 gets room for `rows` keys, left unwritten: the merge's first pass fills it.
  void AddSecond(size_t rows) { buffer[1] = MakeBuffer<Key>(rows); }
  // Copies the keys at positions first..last of buffer iSource into the other buffer.
  void CopyRange(int iSource, size_t first, size_t last) {
    const Key* source = buffer[iSource].get();
    std::copy(source + first, source + last + 1, buffer[1 - iSource].get() + first);
  }
};

// Variant order: numbers by value before texts by 16-bit code units; Empty counts as 0 against a
// number and as "" against a text. Ties go to the left row, so equal keys keep their order.
//
// On most lists that is a total preorder, and then the merge gives the stable sort by it, which
// Sort gives in less time. It is none exactly when the list holds
// - NaN and another key that is no text: NaN <= x and x <= NaN are both false; or
// - Empty, the text "" and a number x >= 0: Empty <= x < "" (a number before any text), yet
//   Empty and "" tie.
// Otherwise the keys rank as numbers by value, then texts by code units: Empty ranks as 0 when
// no text is "" (it ties with 0 and comes before every text, as 0 does), and as "" when one is
// (then every number is below 0, so below Empty too); a lone NaN among texts ranks as any number.
// On the other lists the binary merge tree decides the order, so they are merged.
class VariantOrder {
 public:
  enum class Kind : uint8_t { Empty, Number, Text };
  struct Key {
    Kind kind;
    union {
      const char16_t* text;                // a text, in the data's own storage
      const platform::ExactNumber* exact;  // a number that is no double; else null
    };
    union {
      double number;  // the value of a number, or the largest double below it; 0 for Empty
      size_t length;  // of a text
    };
  };

  void Reset(size_t rows);
  // Reads the key of the next row, in row order, as Sort ranks it; always true. Throws
  // ComError: 94 for Null, 13 for an object, an array or an error value.
  bool Read(const platform::Variant& v);
  // Whether the merge takes a (left) before b (right): a <= b, numbers by their exact value.
  static bool TakeLeft(const Key& a, const Key& b) {
    if (a.kind != Kind::Text && b.kind != Kind::Text) {
      if (a.exact == nullptr && b.exact == nullptr) return a.number <= b.number;
      return ExactOf(a) <= ExactOf(b);
    }
    if (a.kind == Kind::Number) return true;  // a number comes before any text
    if (b.kind == Kind::Number) return false;
    return TextOf(a) <= TextOf(b);
  }
  // Whether the keys read are in a total preorder, so that Sort gives the merge's order.
  bool Consistent() const;
  // Puts the keys read into buffer 0 of keys and makes room for buffer 1, for the merge.
  void PrepareMerge();
  // The rows read in the merge's order, when Consistent; what was read is gone then.
  std::vector<int32_t> Sort();

  KeyBuffers<Key> keys;

 private:
  static std::u16string_view TextOf(const Key& k) {
    return k.kind == Kind::Text ? std::u16string_view(k.text, k.length) : std::u16string_view();
  }
  static platform::ExactNumber ExactOf(const Key& k) {
    return k.exact != nullptr ? *k.exact : platform::ExactNumber::Binary(k.number);
  }

  // A number that is no double is tagged kInexact + its place in inexact_.
  enum Tag : uint32_t { kNumber, kEmpty, kInexact };
  platform::ExactNumber ExactOf(const Imaged& r) const {
    return r.tag >= kInexact ? inexact_[r.tag - kInexact]
                             : platform::ExactNumber::Binary(NumberOf(r.image));
  }
  // Orders the numbers sorted by image exactly: only an image that a number which is no double
  // shares with others can hide a difference of value.
  void RefineInexact(std::span<Imaged> numbers) const;
  // Moves the rows of Empty among the texts, in row order, as "".
  void RankEmptiesAsText();

  // The rows read, in row order: numbers and Empty by the NumberImage of their floor(), tagged;
  // texts with the windows of their first units, read while the text is at hand, as a second
  // look at a big list's scattered texts costs more than the reading.
  Buffer<Imaged> numberRows_;
  Buffer<Ranked> textRows_;
  std::vector<platform::ExactNumber> inexact_;  // the numbers that are no double, in row order
  int32_t rows_ = 0;                            // read so far
  int32_t empties_ = 0, numbers_ = 0, texts_ = 0;
  bool emptyText_ = false, nonNegative_ = false, nan_ = false;
  size_t common_ = 0;  // how many code units all texts read share
  std::u16string_view firstText_;
};

// Text order: both keys as text, compared without regard to case by the user's locale, through
// the collation sort key of each text. The merge's ties go to the right row, so equal keys come
// out in descending row order; as the keys' byte order is a total preorder, Sort gives that order
// by sorting the keys.
//
// The keys are either all rank keys or all the collator's: a list of plain IDs is read with rank
// keys, which cost a fraction of the collator's, and read again with the collator's when a row
// has no rank key. Rank keys order exactly as TextCompare; the collator's keys do so unless a
// text may mislead them (TextKeyMayMislead), and TextMerge checks and replaces their order.
class TextOrder {
 public:
  // Room for `rows` keys, rank keys when `ranks`.
  void Reset(size_t rows, bool ranks);
  // Reads the key of the next row, in row order; false, and nothing read, when the row has no
  // rank key. Throws ComError: 94 for Null, or what the conversion to text raises.
  bool Read(const platform::Variant& v);
  // Whether every row of the room was read.
  bool Complete() const { return rows_ == room_; }
  // Whether the collator's key of a text read may mislead (TextKeyMayMislead).
  bool MayMislead() const { return mayMislead_; }
  // The rows read in the merge's order, when Complete.
  std::vector<int32_t> Sort();

 private:
  // Puts the key of text into sortKey_; false when a rank key is wanted and it has none.
  bool MakeKey(std::u16string_view text);
  // Stores a key in the blocks, after the one before it where it fits.
  std::string_view Store(std::string_view key);

  bool ranks_ = false;  // whether the keys are rank keys
  bool mayMislead_ = false;

  // Each row read, its key in blocks_, from the end of the room backwards: descending row order.
  Buffer<Ranked> items_;
  size_t room_ = 0;  // how many rows items_ has room for
  size_t rows_ = 0;  // read so far
  std::vector<Buffer<char>> blocks_;
  char* next_ = nullptr;    // where the next key goes in the last block
  size_t blockFree_ = 0;    // bytes left there
  size_t common_ = 0;       // how many bytes all keys read share
  std::string_view first_;  // the key of row 0
  std::string sortKey_;     // the sort key of the row being read, kept to reuse its storage
};

// Text order by TextCompare itself: the rows' texts, to check an order against it pair by pair,
// and to merge them when it fails.
class TextMerge {
 public:
  using Key = std::u16string_view;

  void Reset(size_t rows);
  // Reads the text of the next row, in row order; always true. Throws ComError as TextOrder does.
  bool Read(const platform::Variant& v);
  // Whether rows, all of those read, stand in the merge's order: each text below the next, or
  // equal to it and of a later row.
  bool InOrder(const std::vector<int32_t>& rows) const;
  // Whether the merge takes a (left) before b (right): a < b.
  static bool TakeLeft(Key a, Key b) { return platform::TextCompare(a, b) < 0; }
  // Puts the texts read into buffer 0 of keys and makes room for buffer 1, for the merge.
  void PrepareMerge();

  KeyBuffers<Key> keys;

 private:
  std::vector<Key> texts_;                // of the rows read, in the data or in converted_
  std::deque<std::u16string> converted_;  // the text forms of keys that are no texts
};

}  // namespace sortkeys
