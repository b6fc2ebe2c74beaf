// This file implements the exact key comparison of the dictionary.
#include "platform/Dictionary.h"

#include <functional>

#include "platform/ExactNumber.h"

namespace platform {

namespace {
// Sorts keys into kinds so that hashing and equality agree: KindOf picks the kind, the hash
// follows it, and equality compares contents only within one kind. Keys that compare equal must
// hash alike, so a change to one operator needs the matching change in the other.
enum class KeyKind { Empty, Null, Number, Text, Object };

KeyKind KindOf(const Variant& v) {
  if (v.isEmpty()) return KeyKind::Empty;
  if (v.isNull()) return KeyKind::Null;
  if (v.isText()) return KeyKind::Text;
  if (v.isObject()) return KeyKind::Object;
  // Whatever is left counts as a number, so arrays and errors must be turned away by CheckKey
  // first; ExactNumber::Of raises failure 13 for a type that is not numeric.
  return KeyKind::Number;
}
}  // namespace

void CheckKey(const Variant& key) {
  if (key.isArray() || key.type() == VarType::Error) Raise(err::kInvalidCall);
}

size_t VariantKeyHash::operator()(const Variant& key) const {
  switch (KindOf(key)) {
    case KeyKind::Text:
      return std::hash<std::u16string>()(key.asText());
    case KeyKind::Number:
      return ExactNumber::Of(key).hash();
    case KeyKind::Object:
      return std::hash<const void*>()(key.asObject().get());
    default:
      return static_cast<size_t>(KindOf(key));
  }
}

bool VariantKeyEqual::operator()(const Variant& a, const Variant& b) const {
  KeyKind kind = KindOf(a);
  if (kind != KindOf(b)) return false;
  switch (kind) {
    case KeyKind::Text:
      return a.asText() == b.asText();
    case KeyKind::Number: {
      // By exact value; a NaN key is found again under NaN.
      const ExactNumber x = ExactNumber::Of(a), y = ExactNumber::Of(b);
      return x == y || (x.isNaN() && y.isNaN());
    }
    case KeyKind::Object:
      return a.asObject() == b.asObject();
    default:
      return true;
  }
}

}  // namespace platform
