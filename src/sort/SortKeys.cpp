// This file implements the reading of sort keys in Variant order and in text order.
#include "sort/SortKeys.h"

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"

namespace sortkeys {

using platform::Variant;

void VariantOrderKeys::Reset(size_t rows) { keys_.assign(rows, Key{}); }

VariantOrderKeys::Key VariantOrderKeys::Classify(const Variant& v) {
  if (v.isEmpty()) return Key{Kind::Empty, 0, {}};
  if (v.isNumeric()) return Key{Kind::Number, v.asNumber(), {}};
  if (v.isText()) return Key{Kind::Text, 0, v.asText()};
  if (v.isNull()) platform::Raise(platform::err::kInvalidUseOfNull);
  platform::Raise(platform::err::kTypeMismatch);
}

void TextOrderKeys::Reset(size_t rows) {
  bytes_.clear();
  spans_.assign(rows, Span{});
}

TextOrderKeys::Span TextOrderKeys::Append(const Variant& v) {
  // A text is its own text form; reading it in place spares a copy per row.
  const std::string key =
      v.isText() ? platform::TextSortKey(v.asText()) : platform::TextSortKey(platform::ToText(v));
  const size_t begin = bytes_.size();
  bytes_ += key;
  return Span{begin, bytes_.size()};
}

}  // namespace sortkeys
