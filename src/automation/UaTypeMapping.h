// How OPC UA values and attributes look through the automation interfaces: data types as
// VARTYPEs, access levels as access rights, values as Variants, server states.
#pragma once

#include <cstdint>
#include <optional>

#include "automation/OPCServer.h"
#include "opcua/Types.h"
#include "platform/Variant.h"

namespace automation {

// The VARTYPE of a value whose data type has the given built-in base type (the numeric id of a
// namespace-0 DataType node, 1 to 25; kEnumerationType for enumerations), array flag included
// for a ValueRank of 1 or more. Boolean 11, SByte 16, Byte 17, Int16 2, UInt16 18, Int32 3,
// UInt32 19, Int64 20, UInt64 21, Float 4, Double 5, String 8, DateTime 7, ByteString 17|8192,
// enumerations 3, anything else 12.
int16_t CanonicalVarType(uint32_t baseDataType, int32_t valueRank);

// Numeric ids of namespace-0 DataType nodes that end the walk up the HasSubtype hierarchy.
inline constexpr uint32_t kBaseDataType = 24;
inline constexpr uint32_t kEnumerationType = 29;
// True for the ids whose VARTYPE is known without looking further up: the built-in types and
// Enumeration (OPC 10000-5 §12).
bool IsTerminalDataType(uint32_t id);

// Access rights of the DA model, from the AccessLevel and UserAccessLevel attributes (bit 0
// CurrentRead: 1 readable, bit 1 CurrentWrite: 2 writable); both must grant a right.
int32_t AccessRights(uint8_t accessLevel, std::optional<uint8_t> userAccessLevel);

// The value as a Variant: numbers, Booleans and texts as themselves, DateTime as a date,
// ByteString as a Byte array, NodeIds, GUIDs, names and localized texts as their text, a
// StatusCode as a 32-bit unsigned number, structures Empty; an array or matrix as an array with
// lower bound 0 over its elements in order, of the elements' VARTYPE where they have one.
platform::Variant ToVariant(const opcua::Variant& value);

// An OPC UA DateTime (100-nanosecond ticks since 1601-01-01) as a date: days since 1899-12-30.
double OaDate(opcua::DateTime ticks);
// The OPC quality of a StatusCode's severity: 192 good, 64 uncertain, 0 bad.
int16_t DaQuality(opcua::StatusCode status);

// ServerStatus.State (OPC 10000-5 §12.6) as the DA server state.
ServerState ToServerState(int32_t uaState);

}  // namespace automation
