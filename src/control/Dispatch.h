// Late-bound access to _OPCItemBrowser: every public member by its name (compared without regard
// to case), with Variant arguments and a Variant result, as a scripting host calls it.
//
// The lifecycle events (Initialize, InitProperties, ReadProperties, ...) are not members of the
// interface; a host raises them on the control directly.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "control/OPCItemBrowser.h"
#include "platform/Variant.h"

namespace dispatch {

// How a member is invoked: reading a property, assigning one, or calling a method.
enum class DispatchKind { Get, Put, Method };

// Failure of an assignment to a read-only property, a reading of a write-only one, a call of a
// method as an assignment, or a call with the wrong number of arguments.
inline constexpr int32_t kWrongArguments = 450;
inline constexpr char16_t kWrongArgumentsText[] =
    u"Wrong number of arguments or invalid property assignment";

// The ways a member can be invoked (a bit set of these).
enum Access : uint8_t { kGet = 1, kPut = 2, kMethod = 4 };

// One member of the interface.
struct MemberInfo {
  std::u16string_view name;  // spelled as the interface spells it
  uint8_t access;            // Access bits: kGet and/or kPut for a property, kMethod for a method
  std::u16string_view type;  // the value's type ("String", "Integer", "Long", "Boolean",
                             // "Variant", an enumeration's name); empty for none
};

// The members of _OPCItemBrowser in slot order (27).
std::span<const MemberInfo> Members();

// The member of that name without regard to case, or nullptr.
const MemberInfo* FindMember(std::u16string_view name);

// Invokes the member. Get takes no argument and returns the value; Put takes exactly one, the
// new value, converted to the property's type by the automation rules (6 overflow, 13 type
// mismatch), and returns Empty; Method takes no argument and returns the method's result (Empty
// for ValueChanged). A method may also be invoked as Get, and a readable property as Method,
// as scripting does. Booleans come back as Bool, enumerations and Browse's result as Int32.
// An unknown name is failure 438; a kind the member does not support, or a wrong number of
// arguments, is failure 450. Failures of the member itself pass through unchanged.
platform::Variant Invoke(OPCItemBrowser& control, std::u16string_view name, DispatchKind kind,
                         std::span<const platform::Variant> args = {});

}  // namespace dispatch
