// This file implements the binary encoding of the built-in types.
#include "opcua/BinaryWriter.h"

#include <bit>

#include "platform/ComError.h"

namespace opcua {

namespace {

// Encodes built-in values by appending to one growing buffer, bytes_. Structured writers break a
// value down into smaller ones until it reaches a single byte, a little-endian integer or a raw
// copy. Where fields are optional, a leading byte says which ones follow, so its bit tests and the
// later writes must agree. Variants, data values and diagnostic infos can nest, and their writers
// recurse. A value that cannot be encoded ends here in a thrown ComError, and the bytes appended
// before it stay in the buffer.
[[noreturn]] void FailEncoding(const char* what) {
  throw platform::ComError(static_cast<int32_t>(status::kBadEncodingError),
                           u"BadEncodingError (0x80060000): " +
                               std::u16string(what, what + std::char_traits<char>::length(what)));
}

// The alternative of Scalar that holds each built-in type.
template <class T>
const T& As(const Scalar& v) {
  // get_if gives null on a mismatch, so a wrongly filled Variant raises the encoding error instead
  // of std::bad_variant_access.
  if (const T* p = std::get_if<T>(&v)) return *p;
  FailEncoding("a Variant value does not match its type");
}

// Reads the alternatives held through a shared_ptr. A null pointer has no encoding at this place,
// so it fails instead of being written as an empty value.
template <class T>
const T& Deref(const Scalar& v) {
  const auto& p = As<std::shared_ptr<T>>(v);
  if (!p) FailEncoding("a Variant holds an empty nested value");
  return *p;
}

}  // namespace

// Appends the lowest n bytes of v, lowest first, and n must not exceed 8. With v = 0x1234 and n =
// 2 the buffer gains 34 12. Shifting makes the result independent of the host's byte order.
void BinaryWriter::WriteLittleEndian(uint64_t v, int n) {
  char raw[8];
  for (int i = 0; i < n; ++i) raw[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  bytes_.append(raw, static_cast<size_t>(n));
}

// The bit pattern goes out unchanged, so negative zero and NaN payloads survive.
void BinaryWriter::WriteFloat(float v) { WriteUInt32(std::bit_cast<uint32_t>(v)); }
void BinaryWriter::WriteDouble(double v) { WriteUInt64(std::bit_cast<uint64_t>(v)); }

// Empty goes out as null: readers treat both alike, and some take an empty IndexRange for a
// range that selects nothing.
void BinaryWriter::WriteString(std::string_view v) {
  if (v.empty()) return WriteNullString();
  WriteArrayLength(v.size());
  bytes_.append(v);
}

// The length is a signed Int32 in which -1 stands for null, so a larger size must fail before the
// cast could turn it negative. Zero is written as 0 here; it is WriteString that turns empty into
// null.
void BinaryWriter::WriteArrayLength(size_t n) {
  if (n > static_cast<size_t>(INT32_MAX)) FailEncoding("an array or string is too long");
  WriteInt32(static_cast<int32_t>(n));
}

// The four bytes from offset on must already exist, because indexing neither grows the buffer nor
// checks the range. The byte order matches WriteUInt32.
void BinaryWriter::PatchUInt32(size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The first three fields are integers and get little-endian order, while data4 is a byte sequence
// and keeps its order.
void BinaryWriter::WriteGuid(const Guid& v) {
  WriteUInt32(v.data1);
  WriteUInt16(v.data2);
  WriteUInt16(v.data3);
  for (uint8_t b : v.data4) WriteByte(b);
}

// The shortest of the encodings (OPC 10000-6 §5.2.2.9): two-byte, four-byte or full numeric.
void BinaryWriter::WriteNodeId(const NodeId& v, uint8_t flags) {
  const uint16_t ns = v.namespaceIndex;
  // Numeric examples: namespace 0 with 85 becomes 00 55; namespace 2 with 1000 becomes 01 02 E8
  // 03; an identifier of 70000 exceeds 16 bits and takes the full form. The flags share the first
  // byte with the form number, so they may use only its two top bits.
  if (const auto* n = std::get_if<uint32_t>(&v.identifier)) {
    if (ns == 0 && *n <= 0xFF) {
      WriteByte(0x00 | flags);
      WriteByte(static_cast<uint8_t>(*n));
    } else if (ns <= 0xFF && *n <= 0xFFFF) {
      WriteByte(0x01 | flags);
      WriteByte(static_cast<uint8_t>(ns));
      WriteUInt16(static_cast<uint16_t>(*n));
    } else {
      WriteByte(0x02 | flags);
      WriteUInt16(ns);
      WriteUInt32(*n);
    }
  } else if (const auto* s = std::get_if<std::string>(&v.identifier)) {
    WriteByte(0x03 | flags);
    WriteUInt16(ns);
    WriteString(*s);
  } else if (const auto* g = std::get_if<Guid>(&v.identifier)) {
    WriteByte(0x04 | flags);
    WriteUInt16(ns);
    WriteGuid(*g);
  } else {
    WriteByte(0x05 | flags);
    WriteUInt16(ns);
    WriteString(std::get<OpaqueId>(v.identifier).bytes);
  }
}

void BinaryWriter::WriteExpandedNodeId(const ExpandedNodeId& v) {
  // Both flags travel in the node id's first byte, and the fields they announce follow the whole
  // node id. Namespace 0, identifier 85 and server index 1 give 40 55 01 00 00 00.
  const uint8_t flags = (v.namespaceUri.empty() ? 0 : 0x80) | (v.serverIndex == 0 ? 0 : 0x40);
  WriteNodeId(v.nodeId, flags);
  if (!v.namespaceUri.empty()) WriteString(v.namespaceUri);
  if (v.serverIndex != 0) WriteUInt32(v.serverIndex);
}

void BinaryWriter::WriteQualifiedName(const QualifiedName& v) {
  WriteUInt16(v.namespaceIndex);
  WriteString(v.name);
}

void BinaryWriter::WriteLocalizedText(const LocalizedText& v) {
  WriteByte((v.locale.empty() ? 0 : 0x01) | (v.text.empty() ? 0 : 0x02));
  if (!v.locale.empty()) WriteString(v.locale);
  if (!v.text.empty()) WriteString(v.text);
}

void BinaryWriter::WriteExtensionObject(const ExtensionObject& v) {
  WriteNodeId(v.typeId);
  WriteByte(static_cast<uint8_t>(v.encoding));
  // The body is already encoded and gets a byte length in front. An empty body that is not None
  // still writes a length, namely -1.
  if (v.encoding != ExtensionObject::Body::None) WriteString(v.body);
}

void BinaryWriter::WriteDataValue(const DataValue& v) {
  // Fields at their default are left out, so a value with just a source timestamp has the mask
  // 0x05. The writes below do not follow bit order: source picoseconds (0x10) precede the server
  // timestamp (0x08).
  WriteByte((v.hasValue ? 0x01 : 0) | (v.status != status::kGood ? 0x02 : 0) |
            (v.sourceTimestamp != 0 ? 0x04 : 0) | (v.serverTimestamp != 0 ? 0x08 : 0) |
            (v.sourcePicoseconds != 0 ? 0x10 : 0) | (v.serverPicoseconds != 0 ? 0x20 : 0));
  if (v.hasValue) WriteVariant(v.value);
  if (v.status != status::kGood) WriteUInt32(v.status);
  if (v.sourceTimestamp != 0) WriteInt64(v.sourceTimestamp);
  if (v.sourcePicoseconds != 0) WriteUInt16(v.sourcePicoseconds);
  if (v.serverTimestamp != 0) WriteInt64(v.serverTimestamp);
  if (v.serverPicoseconds != 0) WriteUInt16(v.serverPicoseconds);
}

void BinaryWriter::WriteVariant(const Variant& v) {
  if (v.type == BuiltinType::Null) {
    WriteByte(0);
    return;
  }
  if (!v.isArray && v.size() != 1) FailEncoding("a scalar Variant needs exactly one value");
  const bool matrix = v.isArray && !v.arrayDimensions.empty();
  // The type number shares its byte with the array and matrix bits: type 6 becomes 0x86 as an
  // array and 0xC6 as a matrix.
  WriteByte(static_cast<uint8_t>(v.type) | (v.isArray ? 0x80 : 0) | (matrix ? 0x40 : 0));
  if (v.isArray) WriteArrayLength(v.size());
  // Elements of fixed size may sit in packed instead of values. They are copied as they are, so
  // packed must already hold the encoded byte order; the loop below then has nothing to write.
  if (v.values.empty() && FixedElementSize(v.type)) WriteRaw(v.packed);
  for (const Scalar& value : v.values) WriteScalar(v.type, value);
  // The dimensions come after the last element, with a length of their own.
  if (matrix) {
    WriteArrayLength(v.arrayDimensions.size());
    for (int32_t d : v.arrayDimensions) WriteInt32(d);
  }
}

void BinaryWriter::WriteScalar(BuiltinType type, const Scalar& v) {
  switch (type) {
    case BuiltinType::Null:
      return;
    case BuiltinType::Boolean:
      return WriteBoolean(As<bool>(v));
    case BuiltinType::SByte:
      return WriteSByte(As<int8_t>(v));
    case BuiltinType::Byte:
      return WriteByte(As<uint8_t>(v));
    case BuiltinType::Int16:
      return WriteInt16(As<int16_t>(v));
    case BuiltinType::UInt16:
      return WriteUInt16(As<uint16_t>(v));
    case BuiltinType::Int32:
      return WriteInt32(As<int32_t>(v));
    case BuiltinType::UInt32:
    case BuiltinType::StatusCode:
      return WriteUInt32(As<uint32_t>(v));
    case BuiltinType::Int64:
    case BuiltinType::DateTime:
      return WriteInt64(As<int64_t>(v));
    case BuiltinType::UInt64:
      return WriteUInt64(As<uint64_t>(v));
    case BuiltinType::Float:
      return WriteFloat(As<float>(v));
    case BuiltinType::Double:
      return WriteDouble(As<double>(v));
    case BuiltinType::String:
    case BuiltinType::ByteString:
    case BuiltinType::XmlElement:
      return WriteString(As<std::string>(v));
    case BuiltinType::Guid:
      return WriteGuid(As<Guid>(v));
    case BuiltinType::NodeId:
      return WriteNodeId(As<NodeId>(v));
    case BuiltinType::ExpandedNodeId:
      return WriteExpandedNodeId(As<ExpandedNodeId>(v));
    case BuiltinType::QualifiedName:
      return WriteQualifiedName(As<QualifiedName>(v));
    case BuiltinType::LocalizedText:
      return WriteLocalizedText(As<LocalizedText>(v));
    case BuiltinType::ExtensionObject:
      return WriteExtensionObject(As<ExtensionObject>(v));
    case BuiltinType::DataValue:
      return WriteDataValue(Deref<DataValue>(v));
    case BuiltinType::Variant:
      return WriteVariant(Deref<Variant>(v));
    case BuiltinType::DiagnosticInfo:
      return WriteDiagnosticInfo(Deref<DiagnosticInfo>(v));
  }
  // Reached when type holds a number that matches no enumerator, since every case above returns.
  FailEncoding("a Variant has an unknown type");
}

void BinaryWriter::WriteDiagnosticInfo(const DiagnosticInfo& v) {
  // The indexes count as absent when negative, because 0 is a valid index. The locale is written
  // before the localized text although its bit is the higher one.
  WriteByte((v.symbolicId >= 0 ? 0x01 : 0) | (v.namespaceUri >= 0 ? 0x02 : 0) |
            (v.localizedText >= 0 ? 0x04 : 0) | (v.locale >= 0 ? 0x08 : 0) |
            (v.additionalInfo.empty() ? 0 : 0x10) | (v.hasInnerStatusCode ? 0x20 : 0) |
            (v.inner ? 0x40 : 0));
  if (v.symbolicId >= 0) WriteInt32(v.symbolicId);
  if (v.namespaceUri >= 0) WriteInt32(v.namespaceUri);
  if (v.locale >= 0) WriteInt32(v.locale);
  if (v.localizedText >= 0) WriteInt32(v.localizedText);
  if (!v.additionalInfo.empty()) WriteString(v.additionalInfo);
  if (v.hasInnerStatusCode) WriteUInt32(v.innerStatusCode);
  if (v.inner) WriteDiagnosticInfo(*v.inner);
}

}  // namespace opcua
