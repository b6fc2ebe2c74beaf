// Reads the OPC UA binary encoding of the built-in types (OPC 10000-6 §5.2), checking every read
// against the bytes that remain: a malformed input fails with ComError, never reads past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/NodeId.h"
#include "opcua/Types.h"
#include "platform/ComError.h"

namespace opcua {

class BinaryReader {
 public:
  // Arrays longer than this fail with BadEncodingLimitsExceeded whatever the message size.
  static constexpr size_t kMaxArrayLength = 1 << 24;
  // Variants, DataValues and DiagnosticInfos nested deeper than this fail likewise.
  static constexpr int kMaxNestingDepth = 32;

  explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

  bool ReadBoolean() { return ReadByte() != 0; }
  int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }
  uint8_t ReadByte() { return static_cast<uint8_t>(ReadLittleEndian(1)); }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadLittleEndian(2)); }
  uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadLittleEndian(2)); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadLittleEndian(4)); }
  uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadLittleEndian(4)); }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadLittleEndian(8)); }
  uint64_t ReadUInt64() { return ReadLittleEndian(8); }
  float ReadFloat();
  double ReadDouble();
  // String, ByteString and XmlElement; a null one reads as empty.
  std::string ReadString();
  Guid ReadGuid();
  NodeId ReadNodeId();
  ExpandedNodeId ReadExpandedNodeId();
  QualifiedName ReadQualifiedName();
  LocalizedText ReadLocalizedText();
  ExtensionObject ReadExtensionObject();
  DataValue ReadDataValue();
  Variant ReadVariant();
  DiagnosticInfo ReadDiagnosticInfo();
  // One value of a Variant of the type.
  Scalar ReadScalar(BuiltinType type);
  // An array's Int32 length: -1 (null) reads as 0; a length that cannot fit in what remains
  // (every element takes a byte at least) fails.
  size_t ReadArrayLength();
  std::string_view ReadRaw(size_t n);

  size_t offset() const { return offset_; }
  size_t remaining() const { return bytes_.size() - offset_; }

  // Fails with BadDecodingError naming what was wrong and where.
  [[noreturn]] void Fail(const std::string& what) const;

  // A value whose bytes were all read but which is not valid (a matrix that does not add up):
  // a DataValue holding it decodes with BadDecodingError, the rest of the message in step.
  struct ValueFault : platform::ComError {
    using platform::ComError::ComError;
  };

 private:
  uint64_t ReadLittleEndian(int n);
  [[noreturn]] void FailValue(const std::string& what) const;
  NodeId ReadNodeIdBody(uint8_t encoding);
  // Counts one level of nesting for as long as it lives.
  class Nesting {
   public:
    explicit Nesting(BinaryReader& r);
    ~Nesting() { --reader_.depth_; }

   private:
    BinaryReader& reader_;
  };

  std::string_view bytes_;
  size_t offset_ = 0;
  int depth_ = 0;
};

}  // namespace opcua
