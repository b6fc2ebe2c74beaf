// The text forms of NodeIds and ExpandedNodeIds, and the parsing of endpoint URLs.
#include <gtest/gtest.h>

#include "opcua/EndpointUrl.h"
#include "opcua/NodeId.h"
#include "opcua/Types.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {
namespace {

// Runs f and expects a ComError whose number is the given status. The input serves just to label
// failures, so a loop over many texts shows which one went wrong and carries on with the rest. An
// exception of another type is not caught here and fails the test.
template <class F>
void ExpectStatus(F&& f, StatusCode status, const std::string& input) {
  try {
    f();
    ADD_FAILURE() << input << ": accepted";
  } catch (const platform::ComError& e) {
    EXPECT_EQ(static_cast<StatusCode>(e.number()), status) << input << ": " << e.what();
  }
}

TEST(NodeIdText, EveryFormRoundTripsExactly) {
  struct Case {
    const char* text;
    NodeId id;
  };
  // Both directions are compared exactly, so each text is already in canonical form: namespace 0
  // is left out and GUID digits are lower case. The identifier of a string id runs to the end of
  // the text, so "a;b=c;s=d" is one identifier. 4294967295 and 65535 are the largest id and
  // namespace. Opaque ids are Base64: the single byte ff becomes "/w==", and values that contain
  // zero bytes are built with an explicit length.
  const Case cases[] = {
      {"i=2258", NodeId(0, uint32_t{2258})},
      {"i=0", NodeId()},
      {"ns=2;i=4294967295", NodeId(2, uint32_t{4294967295u})},
      {"ns=2;s=Tank.Level", NodeId(2, std::string("Tank.Level"))},
      {"ns=1;s=a;b=c;s=d", NodeId(1, std::string("a;b=c;s=d"))},
      {"s=Füllstand Größe", NodeId(0, std::string("Füllstand Größe"))},
      {"ns=65535;s=", NodeId(65535, std::string())},
      {"ns=1;g=09087e75-8e5e-499b-954f-f2a9603db28a",
       NodeId(1,
              Guid{0x09087e75, 0x8e5e, 0x499b, {0x95, 0x4f, 0xf2, 0xa9, 0x60, 0x3d, 0xb2, 0x8a}})},
      {"ns=1;b=AAECAwQ=", NodeId(1, OpaqueId{std::string("\0\1\2\3\4", 5)})},
      {"b=AAEC", NodeId(0, OpaqueId{std::string("\0\1\2", 3)})},
      {"b=/w==", NodeId(0, OpaqueId{"\xff"})},
      {"b=", NodeId(0, OpaqueId{})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNodeId(c.text), c.id) << c.text;
    EXPECT_EQ(ToString(c.id), c.text);
  }
  // Upper-case GUIDs and an explicit ns=0 are read; the canonical form is written.
  EXPECT_EQ(ToString(ParseNodeId("ns=0;g=09087E75-8E5E-499B-954F-F2A9603DB28A")),
            "g=09087e75-8e5e-499b-954f-f2a9603db28a");
}

TEST(NodeIdText, ExpandedFormsRoundTripExactly) {
  struct Case {
    const char* text;
    ExpandedNodeId id;
  };
  // A semicolon ends the URI, so one inside it is written %3B, and the percent sign itself %25:
  // "urn:a;b%c" becomes "urn:a%3Bb%25c". The server index comes first and is left out when 0. A
  // plain NodeId text is valid too and gives an empty URI.
  const Case cases[] = {
      {"nsu=urn:oib:uapeer;s=Tank.Level",
       {NodeId(0, std::string("Tank.Level")), "urn:oib:uapeer", 0}},
      {"nsu=http://x/UA/;i=5", {NodeId(0, uint32_t{5}), "http://x/UA/", 0}},
      {"nsu=urn:a%3Bb%25c;i=1", {NodeId(0, uint32_t{1}), "urn:a;b%c", 0}},
      {"svr=3;nsu=urn:u;g=00000001-0002-0003-0405-060708090a0b",
       {NodeId(0, Guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), "urn:u", 3}},
      {"svr=1;ns=4;b=AQ==", {NodeId(4, OpaqueId{"\x01"}), "", 1}},
      {"ns=2;s=x", {NodeId(2, std::string("x")), "", 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseExpandedNodeId(c.text), c.id) << c.text;
    EXPECT_EQ(ToString(c.id), c.text);
  }
}

TEST(NodeIdText, MalformedTextsFail) {
  // Several entries miss a valid form by one step: 4294967296 and 65536 are one above the largest
  // id and namespace, the GUID ends in g, and "AAE" is one character short of a Base64 group.
  // "A===" has too much padding, and "AA=A" continues after it. The nsu= form is refused because a
  // plain NodeId has no place for a URI.
  const char* cases[] = {"",
                         "2258",
                         "i=",
                         "i=-1",
                         "i=+1",
                         "i=4294967296",
                         "i=12x",
                         "ns=;i=1",
                         "ns=65536;i=1",
                         "ns=1",
                         "ns=1;x=1",
                         "ns=1;i",
                         "g=1234",
                         "g=09087e75-8e5e-499b-954f-f2a9603db28g",
                         "b=AAE",
                         "b=A===",
                         "b=AA=A",
                         "b=A*==",
                         "nsu=urn:x;s=a",
                         "x=1"};
  for (const char* text : cases) {
    ExpectStatus([&] { ParseNodeId(text); }, status::kBadNodeIdInvalid, text);
  }
  // What the expanded form adds can fail as well: an empty URI, an escape without hex digits, a
  // server index that is not a number, and a namespace given both as URI and as index.
  for (const char* text : {"nsu=;i=1", "nsu=urn:%zz;i=1", "svr=x;i=1", "nsu=urn:x;ns=1;i=1"}) {
    ExpectStatus([&] { ParseExpandedNodeId(text); }, status::kBadNodeIdInvalid, text);
  }
}

TEST(NodeIdText, TheDescriptionQuotesTheText) {
  try {
    // The namespace part is valid, so the parser gets as far as the identifier, and the message
    // can name the four prefixes it looked for.
    ParseNodeId("ns=1;q=2");
    FAIL();
  } catch (const platform::ComError& e) {
    EXPECT_EQ(platform::ToUtf8(e.description()),
              "BadNodeIdInvalid (0x80330000): \"ns=1;q=2\" is not a NodeId (no i=, s=, g= or b=)");
  }
}

TEST(EndpointUrls, ValidUrlsGiveHostPortAndPath) {
  struct Case {
    const char* url;
    const char* host;
    uint16_t port;
    const char* path;
  };
  // Without a port the default 4840 applies. The scheme is matched regardless of case, while the
  // host keeps its spelling. Brackets around an IPv6 address are removed from the host; they are
  // what separates its colons from the one before the port. A missing path stays empty and is
  // distinct from "/".
  const Case cases[] = {
      {"opc.tcp://127.0.0.1:4841", "127.0.0.1", 4841, ""},
      {"opc.tcp://plc-7.factory.local", "plc-7.factory.local", 4840, ""},
      {"OPC.TCP://Host:48010/UA/Server", "Host", 48010, "/UA/Server"},
      {"opc.tcp://[::1]:4842/x", "::1", 4842, "/x"},
      {"opc.tcp://[fe80::1]", "fe80::1", 4840, ""},
      {"opc.tcp://h/", "h", 4840, "/"},
  };
  for (const Case& c : cases) {
    const EndpointUrl url = ParseEndpointUrl(c.url);
    EXPECT_EQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_EQ(url.path, c.path) << c.url;
  }
  // ToString puts the brackets back, without which the address and port would run together, and
  // writes out the default port.
  EXPECT_EQ(ParseEndpointUrl("opc.tcp://[::1]/p").ToString(), "opc.tcp://[::1]:4840/p");
}

TEST(EndpointUrls, InvalidUrlsFail) {
  // Ports 0 and 65536 lie just outside the accepted range. A host that is missing, an unclosed
  // bracket and text after the bracket fail, and so do user names, spaces and semicolons.
  const char* cases[] = {"",
                         "http://host:4840",
                         "opc.tcp://",
                         "opc.tcp://:4840",
                         "opc.tcp://host:",
                         "opc.tcp://host:0",
                         "opc.tcp://host:65536",
                         "opc.tcp://host:48x",
                         "opc.tcp://user@host",
                         "opc.tcp://ho st",
                         "opc.tcp://host/a b",
                         "opc.tcp://[::1",
                         "opc.tcp://[::1]x",
                         "opc.tcp://[]:4840",
                         "opc.tcp://host;rm -rf"};
  for (const char* url : cases) {
    ExpectStatus([&] { ParseEndpointUrl(url); }, status::kBadTcpEndpointUrlInvalid, url);
  }
  const std::string longest = "opc.tcp://h/" + std::string(4096 - 12, 'p');
  EXPECT_EQ(ParseEndpointUrl(longest).path.size(), 4096u - 11);
  ExpectStatus([&] { ParseEndpointUrl(longest + "p"); }, status::kBadTcpEndpointUrlInvalid,
               "4097 bytes");
}

}  // namespace
}  // namespace opcua
