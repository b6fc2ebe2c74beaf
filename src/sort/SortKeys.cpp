// This file implements the reading of sort keys in Variant order and in text order, and the sort
// of the rows by the keys read.
#include "sort/SortKeys.h"

#include <cmath>
#include <span>

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"

namespace sortkeys {

using platform::Variant;

namespace {

// How many units of key agree with first, up to common.
template <class Unit>
size_t CommonLength(std::basic_string_view<Unit> first, std::basic_string_view<Unit> key,
                    size_t common) {
  const size_t most = std::min(common, key.size());
  return static_cast<size_t>(std::mismatch(first.begin(), first.begin() + most, key.begin()).first -
                             first.begin());
}

// The rows of items, in their order.
template <class Item>
void AppendRows(std::span<const Item> items, std::vector<int32_t>& rows) {
  for (const Item& item : items) rows.push_back(item.row);
}

// The room of the blocks of sort keys: the first small, for short lists, each next one twice as
// large, up to the size that goes on huge pages, so that a big list's keys cost few page faults.
// A longer key gets a block of its own size.
constexpr size_t kFirstBlockBytes = size_t{64} << 10;
constexpr int kBlockDoublings = 7;  // to 8 MiB

}  // namespace

void VariantOrder::Reset(size_t rows) {
  keys.Reset(0);
  // Room for every row in both: what stays unwritten costs no memory.
  numberRows_ = MakeBuffer<Imaged>(rows);
  textRows_ = MakeBuffer<Ranked>(rows);
  rows_ = empties_ = numbers_ = texts_ = 0;
  emptyText_ = nonNegative_ = nan_ = false;
  common_ = 0;
  firstText_ = {};
  inexact_.clear();
}

bool VariantOrder::Read(const Variant& v) {
  if (v.isText()) {
    const std::u16string& text = v.asText();
    Ranked& ranked = textRows_[static_cast<size_t>(texts_)];
    ranked = Ranked{.window = {},
                    .key = text.data(),
                    .length = static_cast<uint32_t>(text.size()),
                    .row = rows_};
    ReadWindows<char16_t>(ranked, 0);
    emptyText_ = emptyText_ || text.empty();
    common_ =
        texts_++ == 0 ? text.size() : CommonLength(firstText_, std::u16string_view(text), common_);
    if (texts_ == 1) firstText_ = text;
  } else if (v.isEmpty()) {
    numberRows_[static_cast<size_t>(numbers_ + empties_)] =
        Imaged{.image = NumberImage(0), .row = rows_, .tag = kEmpty};
    ++empties_;
  } else if (v.isNumeric()) {
    // As DoubleOf, but the exact value is made once: it is kept when no double holds it.
    const std::optional<double> value = platform::ExactNumber::PlainDoubleOf(v);
    double number = value.value_or(0);
    uint32_t tag = kNumber;
    if (!value) {
      const platform::ExactNumber exact = platform::ExactNumber::Of(v);
      number = exact.floor();
      if (!(platform::ExactNumber::Binary(number) == exact)) {
        tag = kInexact + static_cast<uint32_t>(inexact_.size());
        inexact_.push_back(exact);
      }
    }
    numberRows_[static_cast<size_t>(numbers_ + empties_)] =
        Imaged{.image = NumberImage(number), .row = rows_, .tag = tag};
    ++numbers_;
    nonNegative_ = nonNegative_ || number >= 0;
    nan_ = nan_ || std::isnan(number);
  } else if (v.isNull()) {
    platform::Raise(platform::err::kInvalidUseOfNull);
  } else {
    platform::Raise(platform::err::kTypeMismatch);
  }
  ++rows_;
  return true;
}

bool VariantOrder::Consistent() const {
  if (nan_ && numbers_ + empties_ > 1) return false;
  return !(empties_ > 0 && emptyText_ && nonNegative_);
}

void VariantOrder::PrepareMerge() {
  const auto rows = static_cast<size_t>(rows_);
  keys.Reset(rows);
  size_t number = 0, text = 0;
  for (size_t i = 0; i < rows; ++i) {
    if (text < static_cast<size_t>(texts_) && static_cast<size_t>(textRows_[text].row) == i) {
      const Ranked& r = textRows_[text++];
      keys.buffer[0][i] =
          Key{.kind = Kind::Text, .text = static_cast<const char16_t*>(r.key), .length = r.length};
    } else {
      const Imaged& r = numberRows_[number++];
      keys.buffer[0][i] = Key{.kind = r.tag == kEmpty ? Kind::Empty : Kind::Number,
                              .exact = r.tag >= kInexact ? &inexact_[r.tag - kInexact] : nullptr,
                              .number = NumberOf(r.image)};
    }
  }
  numberRows_.reset();
  textRows_.reset();
  keys.AddSecond(rows);
}

void VariantOrder::RankEmptiesAsText() {
  const auto texts = static_cast<size_t>(texts_);
  Buffer<Ranked> merged = MakeBuffer<Ranked>(texts + static_cast<size_t>(empties_));
  size_t text = 0, kept = 0, out = 0;
  for (size_t i = 0; i < static_cast<size_t>(numbers_ + empties_); ++i) {
    const Imaged& r = numberRows_[i];
    if (r.tag != kEmpty) {
      numberRows_[kept++] = r;
      continue;
    }
    while (text < texts && textRows_[text].row < r.row) merged[out++] = textRows_[text++];
    merged[out++] = Ranked{.window = {}, .key = u"", .length = 0, .row = r.row};
  }
  while (text < texts) merged[out++] = textRows_[text++];
  textRows_ = std::move(merged);
  texts_ += empties_;
  empties_ = 0;
}

void VariantOrder::RefineInexact(std::span<Imaged> numbers) const {
  for (size_t begin = 0, end; begin < numbers.size(); begin = end) {
    bool inexact = numbers[begin].tag >= kInexact;
    for (end = begin + 1; end < numbers.size() && numbers[end].image == numbers[begin].image;
         ++end) {
      inexact = inexact || numbers[end].tag >= kInexact;
    }
    // The rows of one image come in row order, which equal values keep.
    if (inexact && end - begin > 1) {
      std::stable_sort(
          numbers.begin() + static_cast<std::ptrdiff_t>(begin),
          numbers.begin() + static_cast<std::ptrdiff_t>(end),
          [this](const Imaged& a, const Imaged& b) { return ExactOf(a) < ExactOf(b); });
    }
  }
}

std::vector<int32_t> VariantOrder::Sort() {
  // Numbers first, then texts; Empty with the texts when it ranks as "".
  if (emptyText_ && empties_ > 0) RankEmptiesAsText();
  const std::span<Imaged> numbers(numberRows_.get(), static_cast<size_t>(numbers_ + empties_));
  {
    const Buffer<Imaged> temp = MakeBuffer<Imaged>(numbers.size());
    SortByImage(numbers, {temp.get(), numbers.size()});
  }
  if (!inexact_.empty()) RefineInexact(numbers);
  // The windows were read from the first units on; those that all texts share tell nothing.
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(char16_t);
  const std::span<Ranked> texts(textRows_.get(), static_cast<size_t>(texts_));
  const size_t shared = common_ / kUnits;
  if (shared < Ranked::kWords) {
    SortByKey<char16_t>(texts, shared * kUnits, static_cast<int>(shared), true);
  } else {
    SortByKey<char16_t>(texts, common_, 0, false);
  }
  std::vector<int32_t> rows;
  rows.reserve(static_cast<size_t>(rows_));
  AppendRows<Imaged>(numbers, rows);
  AppendRows<Ranked>(texts, rows);
  numberRows_.reset();
  textRows_.reset();
  return rows;
}

void TextOrder::Reset(size_t rows, bool ranks) {
  ranks_ = ranks;
  mayMislead_ = false;
  items_ = MakeBuffer<Ranked>(rows);
  room_ = rows;
  rows_ = 0;
  blocks_.clear();
  next_ = nullptr;
  blockFree_ = 0;
  common_ = 0;
  first_ = {};
}

bool TextOrder::Read(const Variant& v) {
  // A text is its own text form; reading it in place spares a copy per row.
  if (!(v.isText() ? MakeKey(v.asText()) : MakeKey(platform::ToText(v)))) return false;
  const std::string_view key = Store(sortKey_);
  common_ = rows_ == 0 ? key.size() : CommonLength(first_, key, common_);
  if (rows_ == 0) first_ = key;
  // Equal keys come out in descending row order: the radix sort keeps the order they come in.
  items_[room_ - 1 - rows_] = Ranked{.window = {},
                                     .key = key.data(),
                                     .length = static_cast<uint32_t>(key.size()),
                                     .row = static_cast<int32_t>(rows_)};
  ++rows_;
  return true;
}

bool TextOrder::MakeKey(std::u16string_view text) {
  if (ranks_) return platform::TextRankKey(text, sortKey_);
  platform::TextSortKey(text, sortKey_);
  mayMislead_ = mayMislead_ || platform::TextKeyMayMislead(text);
  return true;
}

std::string_view TextOrder::Store(std::string_view key) {
  if (key.size() > blockFree_) {
    const size_t doublings = std::min<size_t>(blocks_.size(), kBlockDoublings);
    blockFree_ = std::max(kFirstBlockBytes << doublings, key.size());
    blocks_.push_back(MakeBuffer<char>(blockFree_));
    next_ = blocks_.back().get();
  }
  char* at = next_;
  next_ = std::copy(key.begin(), key.end(), next_);
  blockFree_ -= key.size();
  return {at, key.size()};
}

std::vector<int32_t> TextOrder::Sort() {
  const std::span<Ranked> items(items_.get() + (room_ - rows_), rows_);
  SortByKey<char>(items, common_, 0, false);
  std::vector<int32_t> sorted;
  sorted.reserve(rows_);
  AppendRows<Ranked>(items, sorted);
  items_.reset();
  return sorted;
}

void TextMerge::Reset(size_t rows) {
  keys.Reset(0);
  texts_.clear();
  texts_.reserve(rows);
  converted_.clear();
}

bool TextMerge::Read(const Variant& v) {
  if (v.isText()) {
    texts_.push_back(v.asText());
  } else {
    texts_.push_back(converted_.emplace_back(platform::ToText(v)));
  }
  return true;
}

bool TextMerge::InOrder(const std::vector<int32_t>& rows) const {
  // The rows in sorted order lie anywhere in memory: ask for a text, and before it for its place
  // in texts_, some rows ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (i + 2 * kAhead < rows.size())
      __builtin_prefetch(&texts_[static_cast<size_t>(rows[i + 2 * kAhead])]);
    if (i + kAhead < rows.size())
      __builtin_prefetch(texts_[static_cast<size_t>(rows[i + kAhead])].data());
    const int32_t low = rows[i - 1], high = rows[i];
    const int c =
        platform::TextCompare(texts_[static_cast<size_t>(low)], texts_[static_cast<size_t>(high)]);
    if (c > 0 || (c == 0 && low < high)) return false;
  }
  return true;
}

void TextMerge::PrepareMerge() {
  keys.Reset(texts_.size());
  std::copy(texts_.begin(), texts_.end(), keys.buffer[0].get());
  keys.AddSecond(texts_.size());
}

}  // namespace sortkeys
