// Writes the OPC UA binary encoding of the built-in types (OPC 10000-6 §5.2).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "opcua/NodeId.h"
#include "opcua/Types.h"

namespace opcua {

class BinaryWriter {
 public:
  void WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
  void WriteSByte(int8_t v) { WriteByte(static_cast<uint8_t>(v)); }
  void WriteByte(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void WriteInt16(int16_t v) { WriteLittleEndian(static_cast<uint16_t>(v), 2); }
  void WriteUInt16(uint16_t v) { WriteLittleEndian(v, 2); }
  void WriteInt32(int32_t v) { WriteLittleEndian(static_cast<uint32_t>(v), 4); }
  void WriteUInt32(uint32_t v) { WriteLittleEndian(v, 4); }
  void WriteInt64(int64_t v) { WriteLittleEndian(static_cast<uint64_t>(v), 8); }
  void WriteUInt64(uint64_t v) { WriteLittleEndian(v, 8); }
  void WriteFloat(float v);
  void WriteDouble(double v);
  // String, ByteString and XmlElement: Int32 length and the bytes; an empty one as null.
  void WriteString(std::string_view v);
  void WriteNullString() { WriteInt32(-1); }
  void WriteGuid(const Guid& v);
  void WriteNodeId(const NodeId& v) { WriteNodeId(v, 0); }
  void WriteExpandedNodeId(const ExpandedNodeId& v);
  void WriteQualifiedName(const QualifiedName& v);
  void WriteLocalizedText(const LocalizedText& v);
  void WriteExtensionObject(const ExtensionObject& v);
  void WriteDataValue(const DataValue& v);
  void WriteVariant(const Variant& v);
  void WriteDiagnosticInfo(const DiagnosticInfo& v);
  // The Int32 length in front of an array's elements.
  void WriteArrayLength(size_t n);
  void WriteRaw(std::string_view raw) { bytes_.append(raw); }
  // Overwrites four bytes already written (a size known only at the end).
  void PatchUInt32(size_t offset, uint32_t v);

  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  void WriteLittleEndian(uint64_t v, int n);
  void WriteNodeId(const NodeId& v, uint8_t flags);
  void WriteScalar(BuiltinType type, const Scalar& v);

  std::string bytes_;
};

}  // namespace opcua
