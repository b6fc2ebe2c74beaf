// Round trips of the built-in types and messages through the binary encoding, known byte
// layouts, and malformed inputs that must fail with ComError.
#include <gtest/gtest.h>

#include <functional>

#include "opcua/BinaryReader.h"
#include "opcua/BinaryWriter.h"
#include "opcua/Messages.h"
#include "platform/ComError.h"

namespace opcua {
namespace {

// Going through unsigned char keeps bytes from 0x80 on positive, as they index the digits: 0xcf
// gives digits 12 and 15, "cf". The bytes are set apart by spaces so that layouts can be compared
// by eye.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The type is passed beside the value because several types share one C++ type: an int64_t may be
// an Int64 or a DateTime, a string a String, a ByteString or an XmlElement.
Variant Scalar1(BuiltinType type, Scalar value) {
  return Variant{type, false, {std::move(value)}, {}};
}

Variant EncodeDecode(const Variant& v) {
  BinaryWriter w;
  w.WriteVariant(v);
  BinaryReader r(w.bytes());
  Variant back = r.ReadVariant();
  // Nothing may be left over. A reader that took too few bytes could still return an equal value,
  // but would misread whatever follows it in a message.
  EXPECT_EQ(r.remaining(), 0u);
  return back;
}

// Depth 0 is a plain Int32, and each round wraps the value once more. The wrapper is an array of
// one element because a Variant may hold other Variants in an array but not directly.
Variant Nested(int depth) {
  Variant v = Scalar1(BuiltinType::Int32, int32_t{1});
  for (int i = 0; i < depth; ++i) {
    v = Variant{BuiltinType::Variant, true, {std::make_shared<Variant>(v)}, {}};
  }
  return v;
}

TEST(Encoding, EveryBuiltinTypeSurvivesARoundTripInAVariant) {
  // Each field has its own value, so two fields that were swapped on the way would not compare
  // equal.
  auto dataValue = std::make_shared<DataValue>(
      DataValue{true, Scalar1(BuiltinType::Double, 2.5), status::kBadNotReadable, 1, 2, 3, 4});
  // Some fields stay unset, which tests that absent ones come back absent, and one inner record
  // tests the nesting.
  auto diagnostic = std::make_shared<DiagnosticInfo>();
  diagnostic->symbolicId = 3;
  diagnostic->locale = 1;
  diagnostic->additionalInfo = "more";
  diagnostic->hasInnerStatusCode = true;
  diagnostic->innerStatusCode = status::kBadTimeout;
  diagnostic->inner = std::make_shared<DiagnosticInfo>();
  diagnostic->inner->localizedText = 9;
  const Variant cases[] = {
      Variant{},
      Scalar1(BuiltinType::Boolean, true),
      Scalar1(BuiltinType::SByte, int8_t{-5}),
      Scalar1(BuiltinType::Byte, uint8_t{250}),
      Scalar1(BuiltinType::Int16, int16_t{-30000}),
      Scalar1(BuiltinType::UInt16, uint16_t{60000}),
      Scalar1(BuiltinType::Int32, int32_t{-2000000000}),
      Scalar1(BuiltinType::UInt32, uint32_t{4000000000u}),
      Scalar1(BuiltinType::Int64, int64_t{-9000000000000000000}),
      Scalar1(BuiltinType::UInt64, uint64_t{18000000000000000000u}),
      Scalar1(BuiltinType::Float, 1.5f),
      Scalar1(BuiltinType::Double, -2.25),
      Scalar1(BuiltinType::String, std::string("Grüße")),
      Scalar1(BuiltinType::DateTime, int64_t{133000000000000000}),
      Scalar1(BuiltinType::Guid,
              Guid{0x09087e75, 0x8e5e, 0x499b, {0x95, 0x4f, 0xf2, 0xa9, 0x60, 0x3d, 0xb2, 0x8a}}),
      Scalar1(BuiltinType::ByteString, std::string("\0\1\2", 3)),
      Scalar1(BuiltinType::XmlElement, std::string("<a>1</a>")),
      Scalar1(BuiltinType::NodeId, NodeId(3, std::string("Tank.Level"))),
      Scalar1(BuiltinType::ExpandedNodeId, ExpandedNodeId{NodeId(0, uint32_t{7}), "urn:x", 2}),
      Scalar1(BuiltinType::StatusCode, uint32_t{status::kBadNodeIdUnknown}),
      Scalar1(BuiltinType::QualifiedName, QualifiedName{1, "q"}),
      Scalar1(BuiltinType::LocalizedText, LocalizedText{"de", "Hallo"}),
      Scalar1(BuiltinType::ExtensionObject,
              ExtensionObject{NodeId(0, uint32_t{321}), ExtensionObject::Body::Binary, "body"}),
      Scalar1(BuiltinType::DataValue, dataValue),
      Scalar1(BuiltinType::DiagnosticInfo, diagnostic),
      Variant{BuiltinType::Variant,
              true,
              {std::make_shared<Variant>(Scalar1(BuiltinType::Int16, int16_t{4}))},
              {}},
      Variant{BuiltinType::Int32, true, {}, {}},
      Variant{BuiltinType::String, true, {std::string("a"), std::string("bc")}, {}},
      Variant{BuiltinType::Byte,
              true,
              {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}, uint8_t{5}, uint8_t{6}},
              {2, 3}},
  };
  for (const Variant& v : cases) {
    // Values held through shared pointers come back in new objects, so equality here has to
    // compare what the pointers refer to.
    EXPECT_EQ(EncodeDecode(v), v) << "type " << int(v.type);
  }
}

TEST(Encoding, NodeIdsTakeTheirShortestFormAndComeBack) {
  struct Case {
    NodeId id;
    const char* bytes;
  };
  // An id up to 255 in namespace 0 takes two bytes, and one up to 65535 in a namespace up to 255
  // takes four: 1025 is 0x0401, sent as 01 04. Namespace 300 or id 70000 does not fit there and
  // needs the full numeric form.
  const Case cases[] = {
      {NodeId(0, uint32_t{85}), "00 55"},
      {NodeId(2, uint32_t{1025}), "01 02 01 04"},
      {NodeId(0, uint32_t{2255}), "01 00 cf 08"},
      {NodeId(300, uint32_t{5}), "02 2c 01 05 00 00 00"},
      {NodeId(1, uint32_t{70000}), "02 01 00 70 11 01 00"},
      {NodeId(2, std::string("A")), "03 02 00 01 00 00 00 41"},
      {NodeId(1, Guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}),
       "04 01 00 01 00 00 00 02 00 03 00 04 05 06 07 08 09 0a 0b"},
      {NodeId(1, OpaqueId{"\x01\x02"}), "05 01 00 02 00 00 00 01 02"},
  };
  for (const Case& c : cases) {
    BinaryWriter w;
    w.WriteNodeId(c.id);
    EXPECT_EQ(Hex(w.bytes()), c.bytes) << ToString(c.id);
    BinaryReader r(w.bytes());
    EXPECT_EQ(r.ReadNodeId(), c.id);
  }
  BinaryWriter w;
  w.WriteExpandedNodeId(ExpandedNodeId{NodeId(0, uint32_t{5}), "u", 1});
  // The first byte is 0x80 for a namespace URI plus 0x40 for a server index, on top of the
  // two-byte form. The id 05 follows, then the URI with its length of 1, then the index.
  EXPECT_EQ(Hex(w.bytes()), "c0 05 01 00 00 00 75 01 00 00 00");
}

// Layouts where the order of the fields differs from the order of their mask bits.
TEST(Encoding, DataValueAndDiagnosticInfoKeepTheirFieldOrder) {
  // The numbers 1 to 4 mark the times and their picoseconds. Each picosecond field of 2 bytes
  // follows its own time of 8 bytes, although the mask bits put both times first.
  const DataValue value{true, Scalar1(BuiltinType::Byte, uint8_t{9}), 0x80000000u, 1, 2, 3, 4};
  BinaryWriter w;
  w.WriteDataValue(value);
  EXPECT_EQ(Hex(w.bytes()),
            "3f 03 09 00 00 00 80 01 00 00 00 00 00 00 00 02 00 03 00 00 00 00 00 00 00 04 00");
  BinaryReader r(w.bytes());
  EXPECT_EQ(r.ReadDataValue(), value);

  DiagnosticInfo info;
  info.localizedText = 1;
  info.locale = 2;
  BinaryWriter d;
  d.WriteDiagnosticInfo(info);
  // The mask 0c joins 04 for the localized text and 08 for the locale. The locale goes out first
  // all the same: 2 comes before 1.
  EXPECT_EQ(Hex(d.bytes()), "0c 02 00 00 00 01 00 00 00");
  BinaryReader rd(d.bytes());
  EXPECT_EQ(rd.ReadDiagnosticInfo(), info);
}

TEST(Encoding, EmptyStringsGoOutAsNullAndReadBackEmpty) {
  BinaryWriter w;
  w.WriteString("");
  // The length is -1, the mark of a null string. The reader gives an empty string for it, so null
  // and empty cannot be told apart after a round trip.
  EXPECT_EQ(Hex(w.bytes()), "ff ff ff ff");
  BinaryReader r(w.bytes());
  EXPECT_EQ(r.ReadString(), "");
}

TEST(Encoding, MessagesSurviveARoundTrip) {
  BrowseResponse browse;
  browse.header.requestHandle = 9;
  browse.header.stringTable = {"x"};
  ReferenceDescription ref;
  ref.referenceTypeId = NodeId(0, uint32_t{35});
  ref.nodeId.nodeId = NodeId(2, std::string("Tank"));
  ref.browseName = {2, "Tank"};
  ref.displayName = {"", "Tank"};
  ref.nodeClass = NodeClass::Object;
  // One result with references and one that failed and is empty, so the second is read correctly
  // only if the first was consumed to its exact end.
  browse.results = {BrowseResult{status::kGood, "cp", {ref, ref}},
                    BrowseResult{status::kBadNodeIdUnknown, "", {}}};
  const auto back = DecodeMessage<BrowseResponse>(EncodeMessage(browse));
  EXPECT_EQ(back.header, browse.header);
  EXPECT_EQ(back.results, browse.results);

  GetEndpointsResponse endpoints;
  EndpointDescription e;
  e.endpointUrl = "opc.tcp://h:4840";
  e.securityPolicyUri = "http://opcfoundation.org/UA/SecurityPolicy#None";
  e.userIdentityTokens = {UserTokenPolicy{"anon", UserTokenType::Anonymous, "", "", ""}};
  e.server.discoveryUrls = {"opc.tcp://h:4840"};
  endpoints.endpoints = {e};
  EXPECT_EQ(DecodeMessage<GetEndpointsResponse>(EncodeMessage(endpoints)).endpoints,
            endpoints.endpoints);

  ReadRequest read;
  read.nodesToRead = {ReadValueId{NodeId(0, uint32_t{2255}), attr::kValue, "", {}}};
  EXPECT_EQ(DecodeMessage<ReadRequest>(EncodeMessage(read)).nodesToRead, read.nodesToRead);
  // The type id can be read from the encoded bytes without decoding the body, which is how the
  // scripted servers choose their answer.
  EXPECT_EQ(MessageTypeId(EncodeMessage(read)), ReadRequest::kTypeId);
}

// Every way a decode can fail: it throws ComError with a Bad status, never reads beyond the end.
TEST(Encoding, MalformedInputsFailWithComError) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(BinaryReader&)> read;
    StatusCode status;
  };
  auto variant = [](BinaryReader& r) { r.ReadVariant(); };
  // Appends n as four little-endian bytes. The cast to unsigned keeps the shifts well defined for
  // negative lengths: -2 becomes fe ff ff ff.
  auto withLength = [](std::string head, int32_t n) {
    for (int i = 0; i < 4; ++i)
      head.push_back(static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF));
    return head;
  };
  BinaryWriter deep;
  // One level more than the reader allows, so the limit itself is tested and not the end of the
  // bytes.
  deep.WriteVariant(Nested(BinaryReader::kMaxNestingDepth + 1));
  // Each byte is a mask that announces an inner record and nothing else, so 200 bytes open 200
  // levels. The reader needs a depth limit here, or short inputs could exhaust the stack.
  std::string deepDiagnostics(200, '\x40');
  // In the first byte 0x80 marks an array, 0x40 dimensions, and the low six bits the type: 86 is
  // an array of Int32, c6 the same with dimensions, 0c a String. The case of dimensions has one
  // element but a single dimension of 2. The impossible length 0x7FFFFFFF breaks a limit, while
  // 1000 is merely more than the bytes hold.
  const Case cases[] = {
      {"huge array length", withLength("\x86", 0x7FFFFFFF), variant,
       status::kBadEncodingLimitsExceeded},
      {"array longer than the bytes", withLength("\x86", 1000), variant, status::kBadDecodingError},
      {"negative array length", withLength("\x86", -2), variant, status::kBadDecodingError},
      {"negative string length", withLength("\x0c", -5), variant, status::kBadDecodingError},
      {"string longer than the bytes", withLength("\x0c", 10) + "abc", variant,
       status::kBadDecodingError},
      {"unknown variant type", "\x3f", variant, status::kBadDecodingError},
      {"null variant with flags", "\x80", variant, status::kBadDecodingError},
      {"dimensions that do not match",
       withLength(withLength("\xc6", 1) + std::string(4, '\0'), 1) + withLength("", 2), variant,
       status::kBadDecodingError},
      {"deep variants", deep.bytes(), variant, status::kBadEncodingLimitsExceeded},
      {"deep diagnostics", deepDiagnostics, [](BinaryReader& r) { r.ReadDiagnosticInfo(); },
       status::kBadEncodingLimitsExceeded},
      {"unknown node id encoding", "\x07\x00", [](BinaryReader& r) { r.ReadNodeId(); },
       status::kBadDecodingError},
      {"node id with expanded flags", "\x80\x05", [](BinaryReader& r) { r.ReadNodeId(); },
       status::kBadDecodingError},
      {"extension object of unknown encoding", std::string("\x00\x05\x03", 3),
       [](BinaryReader& r) { r.ReadExtensionObject(); }, status::kBadDecodingError},
  };
  for (const Case& c : cases) {
    BinaryReader r(c.bytes);
    try {
      c.read(r);
      // Reached when the read did not throw. An exception of another type is not caught below and
      // fails the test too.
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const platform::ComError& e) {
      EXPECT_EQ(static_cast<StatusCode>(e.number()), c.status) << c.name << ": " << e.what();
    }
  }
}

// A value whose bytes are all there but do not make a value (a matrix that does not add up)
// fails its own result; the results around it decode, and so does the rest of the message.
TEST(Encoding, ABadValueFailsItsResultOnly) {
  // Three elements cannot fill 2 by 2, and a dimension cannot be -1. The bytes are complete in
  // both, so the reader knows where the value ends and can go on behind it.
  const Variant matrices[] = {
      Variant{BuiltinType::Int32, true, {int32_t{1}, int32_t{2}, int32_t{3}}, {2, 2}},
      Variant{BuiltinType::String, true, {std::string("a")}, {-1}},
  };
  for (const Variant& matrix : matrices) {
    ReadResponse read;
    read.results = {
        DataValue{true, matrix, status::kGood, 0, 0, 0, 0},
        DataValue{true, Scalar1(BuiltinType::Int32, int32_t{7}), status::kGood, 0, 0, 0, 0}};
    // The diagnostics come after the results in the message, so they compare equal only if the
    // reader stood at the right byte after the bad value.
    read.diagnosticInfos = {DiagnosticInfo{1, 2, 3, 4, "info", true, 5, nullptr}};
    const auto decoded = DecodeMessage<ReadResponse>(EncodeMessage(read));
    ASSERT_EQ(decoded.results.size(), 2u);
    EXPECT_EQ(decoded.results[0].status, status::kBadDecodingError);
    EXPECT_FALSE(decoded.results[0].hasValue);
    EXPECT_EQ(decoded.results[1], read.results[1]);
    EXPECT_EQ(decoded.diagnosticInfos, read.diagnosticInfos);
  }
}

TEST(Encoding, EveryTruncationOfAMessageFails) {
  ReadResponse read;
  // The message mixes nesting, dimensions, strings, ids and optional fields, so that cuts fall
  // inside many kinds of field.
  auto nested = std::make_shared<Variant>(
      Variant{BuiltinType::LocalizedText, true, {LocalizedText{"de", "x"}}, {1}});
  read.results = {
      DataValue{true, Variant{BuiltinType::Variant, true, {nested}, {}}, 0, 5, 6, 7, 8},
      DataValue{true,
                Scalar1(BuiltinType::ExpandedNodeId, ExpandedNodeId{NodeId(1, Guid{}), "urn:u", 3}),
                0, 0, 0, 0, 0}};
  read.diagnosticInfos = {DiagnosticInfo{1, 2, 3, 4, "info", true, 5, nullptr}};
  const std::string whole = EncodeMessage(read);
  // The whole message must decode first; otherwise the failures below would prove nothing about
  // the missing bytes.
  EXPECT_EQ(DecodeMessage<ReadResponse>(whole).results, read.results);
  // Tries every proper prefix, from no bytes at all up to one byte short.
  for (size_t n = 0; n < whole.size(); ++n) {
    EXPECT_THROW(DecodeMessage<ReadResponse>(std::string_view(whole).substr(0, n)),
                 platform::ComError)
        << n;
  }
}

TEST(Encoding, AMessageOfAnotherTypeIsRefused) {
  const std::string body = EncodeMessage(BrowseRequest{});
  try {
    // The type id in front of the body is compared with the one expected, so the request is not
    // read with the fields of another.
    DecodeMessage<ReadRequest>(body);
    ADD_FAILURE() << "decoded";
  } catch (const platform::ComError& e) {
    EXPECT_EQ(static_cast<StatusCode>(e.number()), status::kBadDecodingError);
  }
}

TEST(StatusCodes, CommonCodesHaveTheirNames) {
  EXPECT_EQ(StatusCodeText(status::kBadTimeout), "BadTimeout (0x800A0000)");
  // The lower 16 bits carry details and not the code, so the name is found from the upper half,
  // while the number is printed with all its bits. A code without a known name gives just the
  // number.
  EXPECT_EQ(StatusCodeText(0x80340000u | 0x0400), "BadNodeIdUnknown (0x80340400)");
  EXPECT_EQ(StatusCodeText(0x81230000u), "0x81230000");
}

}  // namespace
}  // namespace opcua
