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
  keys.Reset(rows);
  rows_ = empties_ = numbers_ = texts_ = 0;
  emptyText_ = nonNegative_ = nan_ = false;
  common_ = 0;
  firstText_ = {};
}

void VariantOrder::Read(const Variant& v) {
  Key& key = keys.buffer[0][static_cast<size_t>(rows_++)];
  if (v.isEmpty()) {
    key = Key{.kind = Kind::Empty, .text = nullptr, .number = 0};
    ++empties_;
  } else if (v.isNumeric()) {
    key = Key{.kind = Kind::Number, .text = nullptr, .number = v.asNumber()};
    ++numbers_;
    nonNegative_ = nonNegative_ || key.number >= 0;
    nan_ = nan_ || std::isnan(key.number);
  } else if (v.isText()) {
    const std::u16string& text = v.asText();
    key = Key{.kind = Kind::Text, .text = text.data(), .length = text.size()};
    emptyText_ = emptyText_ || text.empty();
    common_ = texts_++ == 0 ? text.size() : CommonLength(firstText_, TextOf(key), common_);
    if (texts_ == 1) firstText_ = TextOf(key);
  } else {
    --rows_;
    if (v.isNull()) platform::Raise(platform::err::kInvalidUseOfNull);
    platform::Raise(platform::err::kTypeMismatch);
  }
}

bool VariantOrder::Consistent() const {
  if (nan_ && numbers_ + empties_ > 1) return false;
  return !(empties_ > 0 && emptyText_ && nonNegative_);
}

void VariantOrder::Sort(std::span<Ranked> items) {
  const bool emptyIsText = emptyText_;
  const auto numbers = static_cast<size_t>(numbers_ + (emptyIsText ? 0 : empties_));
  size_t nextNumber = 0, nextText = numbers;
  for (int32_t row = 0; row < rows_; ++row) {
    const Key& k = keys.buffer[0][static_cast<size_t>(row)];
    if (k.kind == Kind::Text || (k.kind == Kind::Empty && emptyIsText)) {
      const std::u16string_view text = TextOf(k);
      items[nextText++] = Ranked{.window = {},
                                 .key = text.data(),
                                 .length = static_cast<uint32_t>(text.size()),
                                 .row = row};
    } else {
      items[nextNumber++] =
          Ranked{.window = {NumberImage(k.number), 0}, .key = nullptr, .length = 0, .row = row};
    }
  }
  // The items hold all that the sort reads: the texts' units are the data's own.
  keys.Reset(0);
  {
    const auto temp = std::make_unique_for_overwrite<Ranked[]>(numbers);
    SortByWindow(items.first(numbers), {temp.get(), numbers});
  }
  SortByKey<char16_t>(items.subspan(numbers), common_);  // "" among the texts makes common_ 0
}

void TextOrder::Reset(size_t rows) {
  keys_.clear();
  keys_.shrink_to_fit();
  keys_.reserve(rows);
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
  common_ = keys_.empty() ? key.size() : CommonLength(keys_.front(), key, common_);
  keys_.push_back(key);
}

std::string_view TextOrder::Store(std::string_view key) {
  if (key.size() > blockFree_) {
    blockFree_ = std::max(kBlockBytes, key.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockFree_));
    next_ = blocks_.back().get();
  }
  char* at = next_;
  next_ = std::copy(key.begin(), key.end(), next_);
  blockFree_ -= key.size();
  return {at, key.size()};
}

void TextOrder::Sort(std::span<Ranked> items) {
  // Equal keys in descending row order: the radix sort keeps the order they come in.
  const auto rows = static_cast<int32_t>(keys_.size());
  for (int32_t i = 0; i < rows; ++i) {
    const std::string_view key = keys_[static_cast<size_t>(rows - 1 - i)];
    items[static_cast<size_t>(i)] = Ranked{.window = {},
                                           .key = key.data(),
                                           .length = static_cast<uint32_t>(key.size()),
                                           .row = rows - 1 - i};
  }
  keys_ = {};  // the items say where each key lies in the blocks
  SortByKey<char>(items, common_);
}

}  // namespace sortkeys
