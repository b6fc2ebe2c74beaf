// This file implements the late-bound access to the control's interface by member name.
#include "control/Dispatch.h"

#include <array>
#include <iterator>

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"

namespace dispatch {
namespace {

using platform::Variant;
using Getter = Variant (*)(OPCItemBrowser&);
using Setter = void (*)(OPCItemBrowser&, const Variant&);

// A member with its reader (also the call of a method) and its writer; nullptr where absent.
struct Entry {
  MemberInfo info;
  // For a method this runs the method itself, so reading such a member by name has the method's
  // effects.
  Getter get;
  Setter put;
};

// Any value other than VARIANT_FALSE counts as true, so the result does not depend on the control
// returning exactly VARIANT_TRUE.
Variant FromBool(VARIANT_BOOL b) { return Variant::Bool(b != VARIANT_FALSE); }
// Converts by the automation rules first and then hands the setter one of the two proper
// VARIANT_BOOL values, whatever number or text came in.
VARIANT_BOOL ToBoolean(const Variant& v) {
  return platform::ToBool(v) ? VARIANT_TRUE : VARIANT_FALSE;
}

using C = OPCItemBrowser&;
using V = const Variant&;

// _OPCItemBrowser in slot order.
const Entry kEntries[] = {
    {{u"OPCServerProgID", kGet | kPut, u"String"},
     [](C c) { return Variant(c.get_OPCServerProgID()); },
     [](C c, V v) { c.put_OPCServerProgID(platform::ToText(v)); }},
    {{u"ComputerName", kGet | kPut, u"String"},
     [](C c) { return Variant(c.get_ComputerName()); },
     [](C c, V v) { c.put_ComputerName(platform::ToText(v)); }},
    {{u"Separator", kGet | kPut, u"Integer"},
     [](C c) { return Variant::Int16(c.get_Separator()); },
     [](C c, V v) { c.put_Separator(platform::ToInt16(v)); }},
    {{u"Data", kGet | kPut, u"Variant"},
     [](C c) { return c.get_Data(); },
     [](C c, V v) { c.put_Data(v); }},
    {{u"DataStruct", kPut, u"Variant"}, nullptr, [](C c, V v) { c.put_DataStruct(v); }},
    {{u"CompareField", kGet | kPut, u"enmCompare"},
     [](C c) { return Variant::Int32(c.get_CompareField()); },
     [](C c, V v) { c.put_CompareField(platform::ToInt32(v)); }},
    {{u"errors", kGet | kPut, u"Variant"},
     [](C c) { return c.get_errors(); },
     [](C c, V v) { c.put_errors(v); }},
    {{u"ErrorTexts", kGet | kPut, u"Variant"},
     [](C c) { return c.get_ErrorTexts(); },
     [](C c, V v) { c.put_ErrorTexts(v); }},
    {{u"ShowSystemItems", kGet | kPut, u"Boolean"},
     [](C c) { return FromBool(c.get_ShowSystemItems()); },
     [](C c, V v) { c.put_ShowSystemItems(ToBoolean(v)); }},
    {{u"SystemItemInitString", kGet | kPut, u"String"},
     [](C c) { return Variant(c.get_SystemItemInitString()); },
     [](C c, V v) { c.put_SystemItemInitString(platform::ToText(v)); }},
    {{u"ReplaceItemName", kGet | kPut, u"Boolean"},
     [](C c) { return FromBool(c.get_ReplaceItemName()); },
     [](C c, V v) { c.put_ReplaceItemName(ToBoolean(v)); }},
    {{u"Language", kGet | kPut, u"enmLanguage"},
     [](C c) { return Variant::Int32(c.get_Language()); },
     [](C c, V v) { c.put_Language(platform::ToInt32(v)); }},
    {{u"Sorted", kGet | kPut, u"Boolean"},
     [](C c) { return FromBool(c.get_Sorted()); },
     [](C c, V v) { c.put_Sorted(ToBoolean(v)); }},
    {{u"TypeAccessNumeric", kGet | kPut, u"Boolean"},
     [](C c) { return FromBool(c.get_TypeAccessNumeric()); },
     [](C c, V v) { c.put_TypeAccessNumeric(ToBoolean(v)); }},
    {{u"DataSelected", kGet, u"Variant"}, [](C c) { return c.get_DataSelected(); }, nullptr},
    {{u"DataNoSelected", kGet, u"Variant"}, [](C c) { return c.get_DataNoSelected(); }, nullptr},
    {{u"DataToAdd", kGet, u"Variant"}, [](C c) { return c.get_DataToAdd(); }, nullptr},
    {{u"DataToRemove", kGet, u"Variant"}, [](C c) { return c.get_DataToRemove(); }, nullptr},
    {{u"Browse", kMethod, u"enmBrowseSuccess"},
     [](C c) { return Variant::Int32(c.Browse()); },
     nullptr},
    {{u"Terminate", kMethod, u"Boolean"}, [](C c) { return FromBool(c.Terminate()); }, nullptr},
    {{u"Information", kPut, u"String"},
     nullptr,
     [](C c, V v) { c.put_Information(platform::ToText(v)); }},
    {{u"MaxCount", kPut, u"Long"}, nullptr, [](C c, V v) { c.put_MaxCount(platform::ToInt32(v)); }},
    {{u"ValueChanged", kMethod, u""},
     [](C c) {
       c.ValueChanged();
       // ValueChanged has no result, but a reader must return a Variant; the empty one stands for
       // none.
       return Variant();
     },
     nullptr},
    {{u"DataToChange", kGet, u"Variant"}, [](C c) { return c.get_DataToChange(); }, nullptr},
    {{u"DataToAddIndex", kGet, u"Variant"}, [](C c) { return c.get_DataToAddIndex(); }, nullptr},
    {{u"DataToChangeIndex", kGet, u"Variant"},
     [](C c) { return c.get_DataToChangeIndex(); },
     nullptr},
    {{u"DataToRemoveIndex", kGet, u"Variant"},
     [](C c) { return c.get_DataToRemoveIndex(); },
     nullptr},
};

// The pointer returned points into kEntries itself, and FindMember depends on that to compute the
// entry's position. An unknown name gives nullptr, which each caller turns into its own answer.
const Entry* FindEntry(std::u16string_view name) {
  for (const Entry& entry : kEntries) {
    if (platform::TextEquals(entry.info.name, name)) return &entry;
  }
  return nullptr;
}

// Shared by both directions of Invoke, so a missing reader or writer and a wrong argument count
// cannot be told apart by the caller.
[[noreturn]] void RaiseWrongArguments() {
  throw platform::ComError(kWrongArguments, kWrongArgumentsText);
}

}  // namespace

std::span<const MemberInfo> Members() {
  // Built once, on the first call, and kept until the program ends, so the span and the pointers
  // from FindMember stay valid. The array takes its size from kEntries and keeps its order, so a
  // new entry there appears here without further change.
  static const auto kInfos = [] {
    std::array<MemberInfo, std::size(kEntries)> infos{};
    for (size_t i = 0; i < infos.size(); ++i) infos[i] = kEntries[i].info;
    return infos;
  }();
  return kInfos;
}

const MemberInfo* FindMember(std::u16string_view name) {
  const Entry* entry = FindEntry(name);
  // The distance from the start of the table is the index in Members(), as both have the same
  // order: "Separator" is the third entry, so the difference is 2.
  return entry ? &Members()[entry - kEntries] : nullptr;
}

Variant Invoke(OPCItemBrowser& control, std::u16string_view name, DispatchKind kind,
               std::span<const Variant> args) {
  const Entry* entry = FindEntry(name);
  // The name is checked before the arguments, so an unknown name with a wrong argument count is
  // reported as unknown.
  if (!entry) platform::Raise(platform::err::kUnknownMember);
  // Only Put needs telling apart. Get and Method both go through the reader below, which lets a
  // script call a property or read a method.
  if (kind == DispatchKind::Put) {
    // Checked before the control is touched. Assigning to "DataSelected" fails here because its
    // writer is nullptr, and so does assigning to the method "Browse".
    if (!entry->put || args.size() != 1) RaiseWrongArguments();
    // The writer converts the argument before it calls the control's setter, so a value that does
    // not convert leaves the property as it was.
    entry->put(control, args[0]);
    return {};
  }
  // Reading "DataStruct" fails here because it has no reader; so does passing an argument to a
  // method, since none of them takes one.
  if (!entry->get || !args.empty()) RaiseWrongArguments();
  return entry->get(control);
}

}  // namespace dispatch
