// This file implements the reading of sort keys in Variant order and in text order.
#include "sort/SortKeys.h"

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"

namespace sortkeys {

using platform::Variant;

VariantOrder::Key VariantOrder::Read(const Variant& v) {
  if (v.isEmpty()) return Key{Kind::Empty, 0, {}};
  if (v.isNumeric()) return Key{Kind::Number, v.asNumber(), {}};
  if (v.isText()) return Key{Kind::Text, 0, v.asText()};
  if (v.isNull()) platform::Raise(platform::err::kInvalidUseOfNull);
  platform::Raise(platform::err::kTypeMismatch);
}

TextOrder::Key TextOrder::Read(const Variant& v) {
  // A text is its own text form; reading it in place spares a copy per row.
  const std::string sortKey =
      v.isText() ? platform::TextSortKey(v.asText()) : platform::TextSortKey(platform::ToText(v));
  Key key;
  key.length = static_cast<uint32_t>(sortKey.size());
  std::copy_n(sortKey.begin(), std::min(sortKey.size(), Key::kHead), key.head.begin());
  if (sortKey.size() > Key::kHead) {
    key.tail = tails_.size();
    tails_.append(sortKey, Key::kHead);
  }
  return key;
}

}  // namespace sortkeys
