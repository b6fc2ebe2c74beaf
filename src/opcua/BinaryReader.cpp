// This file implements the bounds-checked decoding of the built-in types.
#include "opcua/BinaryReader.h"

#include <algorithm>
#include <bit>

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

// Throws a plain ComError, not a ValueFault, so ReadDataValue does not catch it: exceeding a limit
// ends the decoding of the whole message.
[[noreturn]] void FailLimit(const std::string& what) {
  throw platform::ComError(
      static_cast<int32_t>(status::kBadEncodingLimitsExceeded),
      platform::FromUtf8(StatusCodeText(status::kBadEncodingLimitsExceeded) + ": " + what));
}

}  // namespace

// Level 32 still passes and level 33 fails. The count is taken back by hand before the throw,
// because a constructor that throws leaves no object whose destructor would do it.
BinaryReader::Nesting::Nesting(BinaryReader& r) : reader_(r) {
  if (++reader_.depth_ > kMaxNestingDepth) {
    --reader_.depth_;
    FailLimit("values nested deeper than " + std::to_string(kMaxNestingDepth));
  }
}

// Carries the same status as Fail, but as the ValueFault type that ReadDataValue catches. Outside
// a DataValue it travels on as an ordinary ComError.
void BinaryReader::FailValue(const std::string& what) const {
  throw ValueFault(static_cast<int32_t>(status::kBadDecodingError),
                   platform::FromUtf8(StatusCodeText(status::kBadDecodingError) + ": " + what +
                                      " at byte " + std::to_string(offset_)));
}

void BinaryReader::Fail(const std::string& what) const {
  throw platform::ComError(static_cast<int32_t>(status::kBadDecodingError),
                           platform::FromUtf8(StatusCodeText(status::kBadDecodingError) + ": " +
                                              what + " at byte " + std::to_string(offset_)));
}

// The other reads take their bytes through here, so this is the one place that moves the offset.
// Comparing n with what remains, instead of adding it to the offset, cannot overflow. A failure
// leaves the offset where the value would have begun. The view points into the input, so it must
// not outlive that buffer.
std::string_view BinaryReader::ReadRaw(size_t n) {
  if (n > remaining()) {
    Fail("a value of " + std::to_string(n) + " bytes with " + std::to_string(remaining()) +
         " left");
  }
  std::string_view raw = bytes_.substr(offset_, n);
  offset_ += n;
  return raw;
}

// The first byte is the lowest: 34 12 (hex) gives 0x1234. The cast to uint8_t comes first because
// char may be signed, and a byte such as 0x80 would then fill all higher bits with ones. n may be
// at most 8.
uint64_t BinaryReader::ReadLittleEndian(int n) {
  std::string_view raw = ReadRaw(static_cast<size_t>(n));
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(raw[i])) << (8 * i);
  return v;
}

// The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0.
float BinaryReader::ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
double BinaryReader::ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }

size_t BinaryReader::ReadArrayLength() {
  const int32_t n = ReadInt32();
  if (n == -1) return 0;
  if (n < 0) Fail("a negative length " + std::to_string(n));
  const auto length = static_cast<size_t>(n);
  // Tested before the remaining bytes, so 20,000,000 elements report the exceeded limit even in a
  // short message; exactly 16,777,216 still pass.
  if (length > kMaxArrayLength) {
    FailLimit("an array of " + std::to_string(length) + " elements");
  }
  // Stops a false length before a caller loops or allocates by it: 10 elements with 6 bytes left
  // fail here. Wider elements can still run out later, in ReadRaw.
  if (length > remaining()) {
    Fail("a length of " + std::to_string(length) + " with " + std::to_string(remaining()) +
         " bytes left");
  }
  return length;
}

std::string BinaryReader::ReadString() {
  const int32_t n = ReadInt32();
  if (n == -1) return {};
  if (n < 0) Fail("a negative string length " + std::to_string(n));
  // Copied, so the result does not depend on the input buffer. The length is bounded by the
  // remaining bytes alone, not by kMaxArrayLength.
  return std::string(ReadRaw(static_cast<size_t>(n)));
}

// The first three fields are little-endian numbers, while the last eight bytes are kept in the
// order they arrive.
Guid BinaryReader::ReadGuid() {
  Guid g;
  g.data1 = ReadUInt32();
  g.data2 = ReadUInt16();
  g.data3 = ReadUInt16();
  for (uint8_t& b : g.data4) b = ReadByte();
  return g;
}

// The low four bits choose the layout; the flag bits above them are left to the callers. After
// encoding 0x01, the bytes 02 39 05 give namespace 2 and identifier 0x0539, which is 1337.
NodeId BinaryReader::ReadNodeIdBody(uint8_t encoding) {
  switch (encoding & 0x0F) {
    case 0x00:
      return NodeId(0, uint32_t{ReadByte()});
    case 0x01: {
      // Read into a local first: as two arguments of one call, namespace and identifier could be
      // read in either order.
      const uint8_t ns = ReadByte();
      return NodeId(ns, uint32_t{ReadUInt16()});
    }
    case 0x02: {
      const uint16_t ns = ReadUInt16();
      return NodeId(ns, ReadUInt32());
    }
    case 0x03: {
      const uint16_t ns = ReadUInt16();
      return NodeId(ns, ReadString());
    }
    case 0x04: {
      const uint16_t ns = ReadUInt16();
      return NodeId(ns, ReadGuid());
    }
    case 0x05: {
      const uint16_t ns = ReadUInt16();
      return NodeId(ns, OpaqueId{ReadString()});
    }
  }
  Fail("a NodeId of unknown encoding " + std::to_string(encoding & 0x0F));
}

NodeId BinaryReader::ReadNodeId() {
  const uint8_t encoding = ReadByte();
  // These flags announce a URI or server index that a plain NodeId has no place for; left unread,
  // they would put all later reads out of step.
  if (encoding & 0xC0) Fail("a NodeId with ExpandedNodeId flags");
  return ReadNodeIdBody(encoding);
}

ExpandedNodeId BinaryReader::ReadExpandedNodeId() {
  const uint8_t encoding = ReadByte();
  ExpandedNodeId id;
  id.nodeId = ReadNodeIdBody(encoding);
  // The flags stand in the first byte, but their fields follow the identifier, the URI before the
  // server index.
  if (encoding & 0x80) id.namespaceUri = ReadString();
  if (encoding & 0x40) id.serverIndex = ReadUInt32();
  return id;
}

QualifiedName BinaryReader::ReadQualifiedName() {
  QualifiedName q;
  q.namespaceIndex = ReadUInt16();
  q.name = ReadString();
  return q;
}

LocalizedText BinaryReader::ReadLocalizedText() {
  const uint8_t mask = ReadByte();
  LocalizedText t;
  if (mask & 0x01) t.locale = ReadString();
  if (mask & 0x02) t.text = ReadString();
  return t;
}

ExtensionObject BinaryReader::ReadExtensionObject() {
  ExtensionObject e;
  e.typeId = ReadNodeId();
  const uint8_t encoding = ReadByte();
  // Checked before the cast, so the enum never holds an unknown value. A body is kept as undecoded
  // bytes, whatever its type.
  if (encoding > 2) Fail("an ExtensionObject of unknown encoding " + std::to_string(encoding));
  e.encoding = static_cast<ExtensionObject::Body>(encoding);
  if (e.encoding != ExtensionObject::Body::None) e.body = ReadString();
  return e;
}

DataValue BinaryReader::ReadDataValue() {
  Nesting nesting(*this);
  const uint8_t mask = ReadByte();
  DataValue v;
  bool faulty = false;
  if (mask & 0x01) {
    try {
      v.value = ReadVariant();
      v.hasValue = true;
    } catch (const ValueFault&) {
      // Its bytes are read, so the rest of the message is still in step: this value fails alone.
      v.value = Variant();
      faulty = true;
    }
  }
  if (mask & 0x02) v.status = ReadUInt32();
  // Set after the transmitted status has been read, which must be consumed anyway and would
  // otherwise overwrite this one.
  if (faulty) v.status = status::kBadDecodingError;
  if (mask & 0x04) v.sourceTimestamp = ReadInt64();
  // The fields do not follow the order of their mask bits: the source picoseconds (0x10) precede
  // the server timestamp (0x08).
  if (mask & 0x10) v.sourcePicoseconds = ReadUInt16();
  if (mask & 0x08) v.serverTimestamp = ReadInt64();
  if (mask & 0x20) v.serverPicoseconds = ReadUInt16();
  return v;
}

Variant BinaryReader::ReadVariant() {
  Nesting nesting(*this);
  const uint8_t mask = ReadByte();
  Variant v;
  // The low six bits are the type, 0x80 marks an array and 0x40 marks dimensions: 0xC6 is type 6
  // with both flags.
  const uint8_t type = mask & 0x3F;
  if (type > static_cast<uint8_t>(BuiltinType::DiagnosticInfo)) {
    Fail("a Variant of unknown type " + std::to_string(type));
  }
  v.type = static_cast<BuiltinType>(type);
  v.isArray = (mask & 0x80) != 0;
  if (v.type == BuiltinType::Null) {
    if (mask != 0) Fail("a Null Variant with flags");
    return v;
  }
  const size_t n = v.isArray ? ReadArrayLength() : 1;
  if (const size_t element = FixedElementSize(v.type)) {
    // The elements stay as they came: one allocation of the size the bytes left confirm (none
    // for a scalar).
    v.packed = std::string(ReadRaw(n * element));
  } else {
    // Bounded: a length is only believed as far as the elements behind it decode.
    v.values.reserve(std::min<size_t>(n, 1024));
    for (size_t i = 0; i < n; ++i) v.values.push_back(ReadScalar(v.type));
  }
  if (mask & 0x40) {
    const size_t rank = ReadArrayLength();
    for (size_t i = 0; i < rank; ++i) v.arrayDimensions.push_back(ReadInt32());
    // The dimensions are judged once read: a matrix that does not add up is a bad value, not
    // bytes out of step.
    if (!v.isArray) FailValue("a scalar Variant with array dimensions");
    // Dimensions 2 and 3 need n to be 6. Capping each step at kMaxArrayLength + 1 keeps the next
    // product within 64 bits, and the capped value is above any n: 65536 by 65536 becomes
    // 16,777,217 and cannot match.
    uint64_t product = 1;
    for (int32_t d : v.arrayDimensions) {
      if (d < 0) FailValue("a negative array dimension");
      product = std::min<uint64_t>(product * static_cast<uint64_t>(d), kMaxArrayLength + 1);
    }
    if (product != n) FailValue("array dimensions that do not match the number of elements");
  }
  return v;
}

// Types of the same representation share a read, so the result alone does not tell a StatusCode
// from a UInt32; the caller must keep the type. Null consumes no bytes and gives monostate.
Scalar BinaryReader::ReadScalar(BuiltinType type) {
  switch (type) {
    case BuiltinType::Null:
      break;
    case BuiltinType::Boolean:
      return ReadBoolean();
    case BuiltinType::SByte:
      return ReadSByte();
    case BuiltinType::Byte:
      return ReadByte();
    case BuiltinType::Int16:
      return ReadInt16();
    case BuiltinType::UInt16:
      return ReadUInt16();
    case BuiltinType::Int32:
      return ReadInt32();
    case BuiltinType::UInt32:
    case BuiltinType::StatusCode:
      return ReadUInt32();
    case BuiltinType::Int64:
    case BuiltinType::DateTime:
      return ReadInt64();
    case BuiltinType::UInt64:
      return ReadUInt64();
    case BuiltinType::Float:
      return ReadFloat();
    case BuiltinType::Double:
      return ReadDouble();
    case BuiltinType::String:
    case BuiltinType::ByteString:
    case BuiltinType::XmlElement:
      return ReadString();
    case BuiltinType::Guid:
      return ReadGuid();
    case BuiltinType::NodeId:
      return ReadNodeId();
    case BuiltinType::ExpandedNodeId:
      return ReadExpandedNodeId();
    case BuiltinType::QualifiedName:
      return ReadQualifiedName();
    case BuiltinType::LocalizedText:
      return ReadLocalizedText();
    case BuiltinType::ExtensionObject:
      return ReadExtensionObject();
    case BuiltinType::DataValue:
      // Held by pointer because these types can contain one another; their read methods count the
      // nesting, which bounds the recursion.
      return std::make_shared<DataValue>(ReadDataValue());
    case BuiltinType::Variant:
      return std::make_shared<Variant>(ReadVariant());
    case BuiltinType::DiagnosticInfo:
      return std::make_shared<DiagnosticInfo>(ReadDiagnosticInfo());
  }
  return std::monostate{};
}

DiagnosticInfo BinaryReader::ReadDiagnosticInfo() {
  Nesting nesting(*this);
  const uint8_t mask = ReadByte();
  DiagnosticInfo d;
  if (mask & 0x01) d.symbolicId = ReadInt32();
  if (mask & 0x02) d.namespaceUri = ReadInt32();
  // The locale (0x08) comes before the localized text (0x04), against the order of the bits.
  if (mask & 0x08) d.locale = ReadInt32();
  if (mask & 0x04) d.localizedText = ReadInt32();
  if (mask & 0x10) d.additionalInfo = ReadString();
  if (mask & 0x20) {
    // The flag tells a transmitted status of 0 from none at all.
    d.hasInnerStatusCode = true;
    d.innerStatusCode = ReadUInt32();
  }
  if (mask & 0x40) d.inner = std::make_shared<DiagnosticInfo>(ReadDiagnosticInfo());
  return d;
}

}  // namespace opcua
