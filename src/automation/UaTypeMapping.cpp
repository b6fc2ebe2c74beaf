// This file implements the mapping of OPC UA data types, access levels, values and server states.
#include "automation/UaTypeMapping.h"

#include <string>

#include "platform/Utf.h"

namespace automation {
namespace {

using opcua::BuiltinType;
using platform::Variant;
using platform::VarType;

// The VARTYPE that holds a scalar of a built-in type, Variant for those shown as text or Empty.
VarType ElementVarType(BuiltinType type) {
  // ToVariant also uses this as the element type of arrays, so an array of a type not listed here,
  // such as Guid or NodeId, becomes an array of Variants, each holding its own text.
  switch (type) {
    case BuiltinType::Boolean:
      return VarType::Bool;
    case BuiltinType::SByte:
      return VarType::Int8;
    case BuiltinType::Byte:
      return VarType::Byte;
    case BuiltinType::Int16:
      return VarType::Int16;
    case BuiltinType::UInt16:
      return VarType::UInt16;
    case BuiltinType::Int32:
      return VarType::Int32;
    case BuiltinType::UInt32:
      return VarType::UInt32;
    case BuiltinType::Int64:
      return VarType::Int64;
    case BuiltinType::UInt64:
      return VarType::UInt64;
    case BuiltinType::Float:
      return VarType::Float;
    case BuiltinType::Double:
      return VarType::Double;
    case BuiltinType::String:
      return VarType::String;
    case BuiltinType::DateTime:
      return VarType::Date;
    default:
      return VarType::Variant;
  }
}

Variant Text(const std::string& utf8) { return Variant(platform::FromUtf8(utf8)); }

Variant Bytes(const std::string& bytes) {
  std::vector<Variant> elements;
  elements.reserve(bytes.size());
  // The cast goes through uint8_t because char may be signed: the byte 0xFF must become 255, not
  // -1.
  for (char c : bytes) elements.push_back(Variant::Byte(static_cast<uint8_t>(c)));
  auto count = static_cast<int32_t>(elements.size());
  return Variant(platform::SafeArray::FromElements(VarType::Byte, {platform::Bound{0, count}},
                                                   std::move(elements)));
}

// One element; a Variant inside a Variant array is taken one level deep.
Variant ScalarToVariant(BuiltinType type, const opcua::Scalar& scalar, bool nested = false) {
  // The visit chooses by the stored C++ type. The built-in type decides only where several share
  // one: Int64 and DateTime, String and ByteString, UInt32 and StatusCode.
  return std::visit(
      [&](const auto& v) -> Variant {
        using T = std::decay_t<decltype(v)>;
        // bool and the 64-bit types must be tested before is_integral_v, which is true for them as
        // well and would take them first.
        if constexpr (std::is_same_v<T, bool>) {
          return Variant::Bool(v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return type == BuiltinType::DateTime ? Variant::Date(OaDate(v)) : Variant::Int64(v);
        } else if constexpr (std::is_same_v<T, uint64_t>) {
          // OfType takes a signed number, so the bits pass through int64_t: 18446744073709551615
          // travels as -1 and is marked UInt64.
          return Variant::OfType(VarType::UInt64, static_cast<int64_t>(v));
        } else if constexpr (std::is_integral_v<T>) {
          // ElementVarType gives Variant for a StatusCode, which is no type for a plain number, so
          // it is named here.
          VarType t = type == BuiltinType::StatusCode ? VarType::UInt32 : ElementVarType(type);
          return Variant::OfType(t, static_cast<int64_t>(v));
        } else if constexpr (std::is_same_v<T, float>) {
          return Variant::Float(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return Variant::Double(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return type == BuiltinType::ByteString ? Bytes(v) : Text(v);
        } else if constexpr (std::is_same_v<T, opcua::Guid>) {
          // A Guid is written by way of a NodeId in namespace 0, whose text is "g=" and the GUID;
          // substr(2) drops the "g=".
          return Text(opcua::ToString(opcua::NodeId(0, v)).substr(2));
        } else if constexpr (std::is_same_v<T, opcua::NodeId> ||
                             std::is_same_v<T, opcua::ExpandedNodeId>) {
          return Text(opcua::ToString(v));
        } else if constexpr (std::is_same_v<T, opcua::QualifiedName>) {
          // A name in namespace 2 reads "2:Level", one in namespace 0 just "Level".
          return Text(v.namespaceIndex ? std::to_string(v.namespaceIndex) + ":" + v.name : v.name);
        } else if constexpr (std::is_same_v<T, opcua::LocalizedText>) {
          return Text(v.text);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<opcua::Variant>>) {
          // An inner array, an empty inner Variant or a second level of nesting gives Empty.
          // Passing true below is what ends the recursion.
          if (nested || !v || v->isArray || v->size() == 0) return Variant();
          return ScalarToVariant(v->type, v->at(0), true);
        } else {
          return Variant();  // structures, data values, diagnostics, nothing
        }
      },
      scalar);
}

}  // namespace

// Anything not matched below stays 12, the VARTYPE of a Variant. Ids 1 to 13 are the built-in
// types from Boolean to DateTime, exactly those that ElementVarType gives a type of their own. A
// Double (11) with value rank 1 becomes Double with the Array bit; with rank -1, a scalar, it
// stays Double.
int16_t CanonicalVarType(uint32_t baseDataType, int32_t valueRank) {
  constexpr int16_t kArray = static_cast<int16_t>(VarType::Array);
  int16_t type = 12;
  if (baseDataType == kEnumerationType) {
    type = 3;
  } else if (baseDataType == static_cast<uint32_t>(BuiltinType::ByteString)) {
    // A single ByteString is already an array of bytes, as Bytes() makes it, so it has the Array
    // bit whatever its rank.
    type = 17 | kArray;
  } else if (baseDataType >= 1 && baseDataType <= 13) {
    type = static_cast<int16_t>(ElementVarType(static_cast<BuiltinType>(baseDataType)));
  }
  return valueRank >= 1 ? static_cast<int16_t>(type | kArray) : type;
}

// Ids 14 to 25 count as well, although CanonicalVarType gives them, ByteString apart, only the
// Variant type.
bool IsTerminalDataType(uint32_t id) { return (id >= 1 && id <= 25) || id == kEnumerationType; }

int32_t AccessRights(uint8_t accessLevel, std::optional<uint8_t> userAccessLevel) {
  // Bit 0 is the right to read and bit 1 the right to write; the mask 3 drops the other access
  // level bits. Without a user access level, 0xFF restricts nothing. Level 7 with user level 1
  // gives 1, read only.
  return accessLevel & userAccessLevel.value_or(0xFF) & 3;
}

// Ticks are 100 ns steps from the start of 1601, and an OLE date counts days from 30 December
// 1899. The Unix epoch, 116444736000000000 ticks, is day 134774 and so gives 25569.
double OaDate(opcua::DateTime ticks) {
  constexpr double kTicksPerDay = 864e9;
  constexpr double kDaysFrom1601To1899 = 109205;
  return static_cast<double>(ticks) / kTicksPerDay - kDaysFrom1601To1899;
}

int16_t DaQuality(opcua::StatusCode status) {
  // OPC 10000-4 §7.39: the two top bits of a StatusCode are its severity.
  switch (status >> 30) {
    case 0:
      return 0xC0;  // good
    case 1:
      return 0x40;  // uncertain
    default:
      return 0x00;  // bad
  }
}

Variant ToVariant(const opcua::Variant& value) {
  // A scalar without a value becomes Empty, whereas an array without elements stays an array, with
  // zero elements.
  if (!value.isArray)
    return value.size() == 0 ? Variant() : ScalarToVariant(value.type, value.at(0));
  VarType element = ElementVarType(value.type);
  std::vector<Variant> elements;
  elements.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i)
    elements.push_back(ScalarToVariant(value.type, value.at(i)));
  // The result has one dimension that starts at 0 and holds all elements in their order.
  auto count = static_cast<int32_t>(elements.size());
  return Variant(
      platform::SafeArray::FromElements(element, {platform::Bound{0, count}}, std::move(elements)));
}

ServerState ToServerState(int32_t uaState) {
  // The mapping can't be reversed: 1 and 6 both give OPCFailed, and 4 and 7 fall through to the
  // default.
  switch (uaState) {
    case 0:
      return OPCRunning;
    case 1:
      return OPCFailed;
    case 2:
      return OPCNoconfig;
    case 3:
      return OPCSuspended;
    case 5:
      return OPCTest;
    case 6:
      return OPCFailed;  // CommunicationFault
    default:
      return OPCDisconnected;  // Shutdown, Unknown and numbers UA does not define
  }
}

}  // namespace automation
