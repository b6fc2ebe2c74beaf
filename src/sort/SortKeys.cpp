// This file implements the reading of sort keys in Variant order and in text order, and the sort
// of the rows by the keys read.
#include "sort/SortKeys.h"

#include <cmath>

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

// The room of a block of sort keys; a longer key gets a block of its own size.
constexpr size_t kBlockBytes = size_t{1} << 20;

}  // namespace

void VariantOrder::Reset(size_t rows) {
  keys.Reset(0);
  ranked_ = MakeBuffer<Ranked>(rows);
  rows_ = empties_ = numbers_ = texts_ = 0;
  emptyText_ = nonNegative_ = nan_ = false;
  common_ = 0;
  firstText_ = {};
}

void VariantOrder::Read(const Variant& v) {
  Ranked& ranked = ranked_[static_cast<size_t>(rows_)];
  if (v.isText()) {
    const std::u16string& text = v.asText();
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
    ranked = Ranked{.window = {NumberImage(0)}, .key = nullptr, .length = 1, .row = rows_};
    ++empties_;
  } else if (v.isNumeric()) {
    const double number = v.asNumber();
    ranked = Ranked{.window = {NumberImage(number)}, .key = nullptr, .length = 0, .row = rows_};
    ++numbers_;
    nonNegative_ = nonNegative_ || number >= 0;
    nan_ = nan_ || std::isnan(number);
  } else if (v.isNull()) {
    platform::Raise(platform::err::kInvalidUseOfNull);
  } else {
    platform::Raise(platform::err::kTypeMismatch);
  }
  ++rows_;
}

bool VariantOrder::Consistent() const {
  if (nan_ && numbers_ + empties_ > 1) return false;
  return !(empties_ > 0 && emptyText_ && nonNegative_);
}

void VariantOrder::PrepareMerge() {
  const auto rows = static_cast<size_t>(rows_);
  keys.Reset(rows);
  for (size_t i = 0; i < rows; ++i) {
    const Ranked& r = ranked_[i];
    if (r.key != nullptr) {
      keys.buffer[0][i] =
          Key{.kind = Kind::Text, .text = static_cast<const char16_t*>(r.key), .length = r.length};
    } else {
      keys.buffer[0][i] = Key{.kind = r.length == 1 ? Kind::Empty : Kind::Number,
                              .text = nullptr,
                              .number = NumberOf(r.window[0])};
    }
  }
  ranked_.reset();
  keys.AddSecond(rows);
}

Buffer<Ranked> VariantOrder::Sort() {
  const auto rows = static_cast<size_t>(rows_);
  // Numbers first, then texts, each in row order; Empty with the texts when it ranks as "".
  const bool emptyIsText = emptyText_;
  const auto numbers = static_cast<size_t>(numbers_ + (emptyIsText ? 0 : empties_));
  Buffer<Ranked> items = std::move(ranked_);
  if (emptyIsText && empties_ > 0) {
    for (size_t i = 0; i < rows; ++i) {
      Ranked& r = items[i];
      if (r.key == nullptr && r.length == 1) {
        r = Ranked{.window = {}, .key = u"", .length = 0, .row = r.row};
      }
    }
  }
  if (numbers > 0 && numbers < rows) {
    Buffer<Ranked> parted = MakeBuffer<Ranked>(rows);
    size_t nextNumber = 0, nextText = numbers;
    for (size_t i = 0; i < rows; ++i) {
      parted[items[i].key == nullptr ? nextNumber++ : nextText++] = items[i];
    }
    items = std::move(parted);
  }
  {
    const Buffer<Ranked> temp = MakeBuffer<Ranked>(numbers);
    SortByWindow({items.get(), numbers}, {temp.get(), numbers});
  }
  // The windows were read from the first units on; those that all texts share tell nothing.
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(char16_t);
  const std::span<Ranked> texts(items.get() + numbers, rows - numbers);
  const size_t shared = common_ / kUnits;
  if (shared < Ranked::kWords) {
    SortByKey<char16_t>(texts, shared * kUnits, static_cast<int>(shared), true);
  } else {
    SortByKey<char16_t>(texts, common_, 0, false);
  }
  return items;
}

void TextOrder::Reset(size_t rows) {
  keys_ = MakeBuffer<std::string_view>(rows);
  rows_ = 0;
  blocks_.clear();
  next_ = nullptr;
  blockFree_ = 0;
  common_ = 0;
}

void TextOrder::Read(const Variant& v) {
  // A text is its own text form; reading it in place spares a copy per row.
  if (v.isText()) {
    platform::TextSortKey(v.asText(), sortKey_);
  } else {
    platform::TextSortKey(platform::ToText(v), sortKey_);
  }
  const std::string_view key = Store(sortKey_);
  common_ = rows_ == 0 ? key.size() : CommonLength(keys_[0], key, common_);
  keys_[rows_++] = key;
}

std::string_view TextOrder::Store(std::string_view key) {
  if (key.size() > blockFree_) {
    blockFree_ = std::max(kBlockBytes, key.size());
    blocks_.push_back(MakeBuffer<char>(blockFree_));
    next_ = blocks_.back().get();
  }
  char* at = next_;
  next_ = std::copy(key.begin(), key.end(), next_);
  blockFree_ -= key.size();
  return {at, key.size()};
}

Buffer<Ranked> TextOrder::Sort() {
  // Equal keys in descending row order: the radix sort keeps the order they come in.
  const size_t rows = rows_;
  auto items = MakeBuffer<Ranked>(rows);
  for (size_t i = 0; i < rows; ++i) {
    const size_t row = rows - 1 - i;
    items[i] = Ranked{.window = {},
                      .key = keys_[row].data(),
                      .length = static_cast<uint32_t>(keys_[row].size()),
                      .row = static_cast<int32_t>(row)};
  }
  keys_.reset();  // the items say where each key lies in the blocks
  SortByKey<char>({items.get(), rows}, common_, 0, false);
  return items;
}

}  // namespace sortkeys
