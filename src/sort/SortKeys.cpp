// This file implements the reading of sort keys in Variant order and in text order.
#include "sort/SortKeys.h"

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"

namespace sortkeys {

using platform::Variant;

VariantOrder::Key VariantOrder::Read(const Variant& v) {
  if (v.isEmpty()) return Key{.kind = Kind::Empty, .text = nullptr, .number = 0};
  if (v.isNumeric()) return Key{.kind = Kind::Number, .text = nullptr, .number = v.asNumber()};
  if (v.isText()) {
    const std::u16string& text = v.asText();
    return Key{.kind = Kind::Text, .text = text.data(), .length = text.size()};
  }
  if (v.isNull()) platform::Raise(platform::err::kInvalidUseOfNull);
  platform::Raise(platform::err::kTypeMismatch);
}

TextOrder::Key TextOrder::Read(const Variant& v) {
  // A text is its own text form; reading it in place spares a copy per row.
  if (v.isText()) {
    platform::TextSortKey(v.asText(), sortKey_);
  } else {
    platform::TextSortKey(platform::ToText(v), sortKey_);
  }
  Key key{};
  std::copy_n(sortKey_.begin(), std::min(sortKey_.size(), Key::kHead), key.head.begin());
  key.tail = Key::kNoTail;
  if (sortKey_.size() > Key::kHead) {
    key.tail = tails_.size();
    tails_.append(sortKey_, Key::kHead);
    tails_.push_back('\0');
  }
  return key;
}

}  // namespace sortkeys
