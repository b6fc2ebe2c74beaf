// This file implements the lifecycle events and the persisted properties.
#include <array>
#include <string_view>

#include "control/Dispatch.h"
#include "control/OPCItemBrowser.h"
#include "resources/MXResource.h"

namespace {

using platform::Variant;

// One persisted property: its key, which is also its interface name, and its default as a value
// of its type in the bag. The interface's accessors read and write it with the automation
// conversions (see control/Dispatch.h).
struct Persisted {
  std::u16string_view key;
  Variant defaultValue;
};

// In the order of reading and writing.
const std::array<Persisted, 10>& PersistedProperties() {
  static const std::array<Persisted, 10> kRows = {{
      {u"OPCServerProgID", Variant(u"")},
      {u"ComputerName", Variant(u"")},
      {u"Separator", Variant::Int16(255)},
      {u"CompareField", Variant::Int32(eItemID)},
      {u"ShowSystemItems", Variant::Bool(false)},
      {u"SystemItemInitString", Variant(u"")},
      {u"ReplaceItemName", Variant::Bool(false)},
      {u"Language", Variant::Int32(eLGerman)},
      {u"Sorted", Variant::Bool(false)},
      {u"TypeAccessNumeric", Variant::Bool(false)},
  }};
  return kRows;
}

void Put(OPCItemBrowser& control, std::u16string_view key, const Variant& value) {
  dispatch::Invoke(control, key, dispatch::DispatchKind::Put, std::span<const Variant>(&value, 1));
}

}  // namespace

void OPCItemBrowser::Initialize() {
  OrderElements();
  lQueryMask = 0;
}

// The text language stays as the thread's text module has it.
void OPCItemBrowser::InitProperties() {
  for (const Persisted& row : PersistedProperties()) Put(*this, row.key, row.defaultValue);
}

// A failure leaves the properties read so far as read and the language unchosen.
void OPCItemBrowser::ReadProperties(platform::PropertyBag& bag) {
  for (const Persisted& row : PersistedProperties()) {
    const std::u16string key(row.key);
    platform::Variant value = bag.read(key, row.defaultValue);
    try {
      Put(*this, row.key, value);
    } catch (const platform::ComError& e) {
      throw bag.valueFailure(key, e);  // names where the value came from
    }
  }
  MXResource::lTextLCID() = (Language == eLEnglish || Language == eLGerman) ? Language : eLGerman;
  MXResource::SelectLanguage();
}

void OPCItemBrowser::WriteProperties(platform::PropertyBag& bag) {
  for (const Persisted& row : PersistedProperties()) {
    bag.write(std::u16string(row.key),
              dispatch::Invoke(*this, row.key, dispatch::DispatchKind::Get), row.defaultValue);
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
