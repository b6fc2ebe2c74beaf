// This file implements the lifecycle events and the persisted properties.
#include <array>
#include <string_view>

#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"
#include "resources/MXResource.h"

namespace {

using platform::Variant;

// One persisted property: its key, its default as a value of its type in the bag, and the
// accessors that read it as that type and store a bag value converted to the property's type.
struct Persisted {
  std::u16string_view key;
  Variant defaultValue;
  Variant (*get)(const OPCItemBrowser&);
  void (*put)(OPCItemBrowser&, const Variant&);
};

using C = const OPCItemBrowser&;
using M = OPCItemBrowser&;
using V = const Variant&;

Variant Boolean(VARIANT_BOOL b) { return Variant::Bool(b != VARIANT_FALSE); }
VARIANT_BOOL ToBoolean(const Variant& v) {
  return platform::ToBool(v) ? VARIANT_TRUE : VARIANT_FALSE;
}

// In the order of reading and writing.
const std::array<Persisted, 10>& PersistedProperties() {
  static const std::array<Persisted, 10> kRows = {{
      {u"OPCServerProgID", Variant(u""), [](C c) { return Variant(c.get_OPCServerProgID()); },
       [](M c, V v) { c.put_OPCServerProgID(platform::ToText(v)); }},
      {u"ComputerName", Variant(u""), [](C c) { return Variant(c.get_ComputerName()); },
       [](M c, V v) { c.put_ComputerName(platform::ToText(v)); }},
      {u"Separator", Variant::Int16(255), [](C c) { return Variant::Int16(c.get_Separator()); },
       [](M c, V v) { c.put_Separator(platform::ToInt16(v)); }},
      {u"CompareField", Variant::Int32(eItemID),
       [](C c) { return Variant::Int32(c.get_CompareField()); },
       [](M c, V v) { c.put_CompareField(platform::ToInt32(v)); }},
      {u"ShowSystemItems", Variant::Bool(false),
       [](C c) { return Boolean(c.get_ShowSystemItems()); },
       [](M c, V v) { c.put_ShowSystemItems(ToBoolean(v)); }},
      {u"SystemItemInitString", Variant(u""),
       [](C c) { return Variant(c.get_SystemItemInitString()); },
       [](M c, V v) { c.put_SystemItemInitString(platform::ToText(v)); }},
      {u"ReplaceItemName", Variant::Bool(false),
       [](C c) { return Boolean(c.get_ReplaceItemName()); },
       [](M c, V v) { c.put_ReplaceItemName(ToBoolean(v)); }},
      {u"Language", Variant::Int32(eLGerman), [](C c) { return Variant::Int32(c.get_Language()); },
       [](M c, V v) { c.put_Language(platform::ToInt32(v)); }},
      {u"Sorted", Variant::Bool(false), [](C c) { return Boolean(c.get_Sorted()); },
       [](M c, V v) { c.put_Sorted(ToBoolean(v)); }},
      {u"TypeAccessNumeric", Variant::Bool(false),
       [](C c) { return Boolean(c.get_TypeAccessNumeric()); },
       [](M c, V v) { c.put_TypeAccessNumeric(ToBoolean(v)); }},
  }};
  return kRows;
}

}  // namespace

void OPCItemBrowser::Initialize() {
  OrderElements();
  lQueryMask = 0;
}

// The text language stays as the thread's text module has it.
void OPCItemBrowser::InitProperties() {
  for (const Persisted& row : PersistedProperties()) row.put(*this, row.defaultValue);
}

// A failure leaves the properties read so far as read and the language unchosen.
void OPCItemBrowser::ReadProperties(platform::PropertyBag& bag) {
  for (const Persisted& row : PersistedProperties()) {
    row.put(*this, bag.read(std::u16string(row.key), row.defaultValue));
  }
  MXResource::lTextLCID() = (Language == eLEnglish || Language == eLGerman) ? Language : eLGerman;
  MXResource::SelectLanguage();
}

void OPCItemBrowser::WriteProperties(platform::PropertyBag& bag) {
  for (const Persisted& row : PersistedProperties()) {
    bag.write(std::u16string(row.key), row.get(*this), row.defaultValue);
  }
}

// An open display stays open at the new size (the text box shows while it is open), so that the
// display's closing still finds the tree shortened.
void OPCItemBrowser::Resize() {
  const bool bOpen = txt_.visible();
  if (OrderElements() && bOpen) {
    tvw_.setHeight(OpenTreeHeight());
    txt_.setHeight(tvw_.height());
  }
}
