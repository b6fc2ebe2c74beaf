// This file implements the text form of NodeIds and ExpandedNodeIds (OPC 10000-6 §5.3.1.10,
// §5.3.1.11): "ns=2;s=Tank.Level", "nsu=urn:x;i=5", "svr=1;nsu=urn:x;b=AAE=".
#include "opcua/NodeId.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <type_traits>

#include "opcua/Types.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

// A character's position is its six-bit value: 'A' is 0 and '/' is 63. Base64 indexes the string
// and FromBase64 searches it, so the order must not change.
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Quotes the complete input, not just the part that failed. Since it never returns, the parsers
// can call it where a value would otherwise be due.
[[noreturn]] void FailText(std::string_view text, const std::string& why) {
  throw platform::ComError(
      static_cast<int32_t>(status::kBadNodeIdInvalid),
      platform::FromUtf8(StatusCodeText(status::kBadNodeIdInvalid) + ": \"" + std::string(text) +
                         "\" is not a NodeId (" + why + ")"));
}

// Packs three bytes at a time into 24 bits and emits four characters. The bytes 00 01 give the
// group 0x000100 with n = 2, whose six-bit values 0, 0, 4 become "AAE", and '=' fills the fourth
// place.
std::string Base64(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    for (size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    }
    for (size_t k = 0; k < 4; ++k) {
      // n bytes reach into n + 1 six-bit values, so characters 0 to n carry data and the rest are
      // padding.
      out.push_back(k <= n ? kBase64[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
  }
  return out;
}

// Empty text decodes to empty bytes, a valid result distinct from nullopt. Line breaks, blanks and
// missing padding are refused.
std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    int padding = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      const bool last = i + 4 == text.size();
      size_t v = 0;
      // Padding may stand only in the last group, as its fourth character or as its third and
      // fourth together. "AA=A" fails because the character after '=' is not '='.
      if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
        ++padding;
      } else if (padding > 0 || (v = kBase64.find(c)) == std::string_view::npos) {
        return std::nullopt;
      }
      group = (group << 6) | static_cast<uint32_t>(v);
    }
    // Each '=' takes one byte off the group: "AAE=" has one, so only the bytes 00 and 01 are
    // produced.
    for (int k = 0; k < 3 - padding; ++k)
      out.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFF));
  }
  return out;
}

std::string GuidText(const Guid& g) {
  // 32 hexadecimal digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

// The whole text must be one number that fits T: for uint16_t "65535" passes, while "65536" is out
// of range and "12x" leaves a character over. Empty and signed texts are refused as well.
template <class T>
std::optional<T> ParseNumber(std::string_view text, int base = 10) {
  T v{};
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Accepts digits of either case, whereas GuidText writes lower case, so a parsed GUID may be
// written back differently.
std::optional<Guid> ParseGuid(std::string_view text) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  auto hex = [&](size_t at, size_t n) { return ParseNumber<uint32_t>(text.substr(at, n), 16); };
  auto d1 = hex(0, 8), d2 = hex(9, 4), d3 = hex(14, 4);
  if (!d1 || !d2 || !d3) return std::nullopt;
  Guid g{*d1, static_cast<uint16_t>(*d2), static_cast<uint16_t>(*d3), {}};
  // Text positions of the eight data4 bytes. The step from 21 to 24 passes over the hyphen at 23.
  const size_t at[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (size_t k = 0; k < 8; ++k) {
    auto b = hex(at[k], 2);
    if (!b) return std::nullopt;
    g.data4[k] = static_cast<uint8_t>(*b);
  }
  return g;
}

// ';' ends the URI and '%' starts an escape, so both are percent-encoded inside it.
std::string EscapeUri(std::string_view uri) {
  std::string out;
  for (char c : uri) {
    if (c == ';') {
      // "urn:a;b" becomes "urn:a%3Bb", so the first ';' after "nsu=" is sure to be the end of the
      // URI.
      out += "%3B";
    } else if (c == '%') {
      out += "%25";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> UnescapeUri(std::string_view uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      out.push_back(uri[i]);
      continue;
    }
    // Both digits must be present, so "%3" at the end of the text fails. Any byte may be escaped,
    // not only the two that EscapeUri writes.
    auto v = i + 2 < uri.size() ? ParseNumber<uint8_t>(uri.substr(i + 1, 2), 16) : std::nullopt;
    if (!v) return std::nullopt;
    out.push_back(static_cast<char>(*v));
    i += 2;
  }
  return out;
}

// Takes "key=value;" off the front of rest when it starts with key=.
std::optional<std::string_view> TakePrefix(std::string_view& rest, std::string_view key) {
  // The length is tested before the character after the key is read. Requiring '=' there keeps
  // "ns" from matching "nsu=...".
  if (!rest.starts_with(key) || rest.size() <= key.size() || rest[key.size()] != '=') {
    return std::nullopt;
  }
  const size_t end = rest.find(';');
  // rest stays untouched, so the caller goes on to ParseIdentifier with it: "ns=2" alone is
  // refused there, because its second character is not '='.
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = rest.substr(key.size() + 1, end - key.size() - 1);
  rest.remove_prefix(end + 1);
  return value;
}

// Appends "i=…", "s=…", "g=…" or "b=…" to the text, which is made once to its size: item IDs are
// made of every node a browse lists.
void AppendIdentifier(std::string& text, const NodeId& id) {
  if (const auto* n = std::get_if<uint32_t>(&id.identifier)) {
    text += "i=";
    text += std::to_string(*n);
  } else if (const auto* s = std::get_if<std::string>(&id.identifier)) {
    // Room for "s=" and the string, so that a text without a namespace prefix also grows only
    // once.
    text.reserve(text.size() + 2 + s->size());
    text += "s=";
    text += *s;
  } else if (const auto* g = std::get_if<Guid>(&id.identifier)) {
    text += "g=";
    text += GuidText(*g);
  } else {
    text += "b=";
    text += Base64(std::get<OpaqueId>(id.identifier).bytes);
  }
}

// whole serves only the error message. Everything after "s=" belongs to the identifier, so "s=a;b"
// keeps its ';' and "s=" alone gives an empty string identifier.
NodeId ParseIdentifier(std::string_view whole, std::string_view rest, uint16_t ns) {
  if (rest.size() < 2 || rest[1] != '=') FailText(whole, "no i=, s=, g= or b=");
  const std::string_view value = rest.substr(2);
  switch (rest[0]) {
    case 'i':
      if (auto n = ParseNumber<uint32_t>(value)) return NodeId(ns, *n);
      FailText(whole, "the numeric identifier is not an unsigned 32-bit number");
    case 's':
      return NodeId(ns, std::string(value));
    case 'g':
      if (auto g = ParseGuid(value)) return NodeId(ns, *g);
      FailText(whole, "the GUID is not of the form 8-4-4-4-12 hexadecimal digits");
    case 'b':
      if (auto b = FromBase64(value)) return NodeId(ns, OpaqueId{std::move(*b)});
      FailText(whole, "the opaque identifier is not base64");
  }
  FailText(whole, "no i=, s=, g= or b=");
}

// Moves rest past the prefix if there is one. A missing prefix means namespace 0, so "ns=0;i=85"
// and "i=85" parse to equal NodeIds.
uint16_t ParseNamespaceIndex(std::string_view whole, std::string_view& rest) {
  auto ns = TakePrefix(rest, "ns");
  if (!ns) return 0;
  auto n = ParseNumber<uint16_t>(*ns);
  if (!n) FailText(whole, "the namespace index is not a number from 0 to 65535");
  return *n;
}

}  // namespace

size_t NodeIdHash::operator()(const NodeId& id) const {
  // Index and kind share one number without overlap, as the index stays below 65536: in namespace
  // 2 a numeric id gives 2 and a string id 65538. Thus a string and an opaque id with the same
  // bytes get different inputs.
  const size_t kind = std::hash<size_t>()(id.identifier.index() * 65536 + id.namespaceIndex);
  const size_t value = std::visit(
      [](const auto& v) -> size_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, uint32_t>) {
          return std::hash<uint32_t>()(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return std::hash<std::string_view>()(v);
        } else if constexpr (std::is_same_v<T, OpaqueId>) {
          return std::hash<std::string_view>()(v.bytes);
        } else {
          // Must draw on nothing but the members that equality compares, or equal GUIDs could land
          // in different places.
          return std::hash<std::string_view>()(std::string_view(
                     reinterpret_cast<const char*>(v.data4.data()), v.data4.size())) ^
                 (size_t{v.data1} << 16) ^ (size_t{v.data2} << 8) ^ v.data3;
        }
      },
      id.identifier);
  // Both halves of the result mix every bit (the finalizer of MurmurHash3), so that tables may
  // use one half for the place and the other as a tag.
  uint64_t h = value ^ (kind * 0x9e3779b97f4a7c15);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}

// Only the numeric identifier 0 in namespace 0 is null; an empty string identifier or "ns=1;i=0"
// is not.
bool NodeId::isNull() const { return *this == NodeId(); }

std::string ToString(const NodeId& id) {
  std::string text;
  if (id.namespaceIndex != 0) {
    const std::string* s = std::get_if<std::string>(&id.identifier);
    // The longest prefix, "ns=65535;", takes 9 characters and "s=" another 2, so 16 leaves room
    // for both.
    text.reserve(16 + (s ? s->size() : 0));
    text += "ns=";
    text += std::to_string(id.namespaceIndex);
    text += ';';
  }
  AppendIdentifier(text, id);
  return text;
}

std::string ToString(const ExpandedNodeId& id) {
  std::string text = id.serverIndex == 0 ? "" : "svr=" + std::to_string(id.serverIndex) + ";";
  // Without a URI the namespace is given by index, so the NodeId's own text form with its "ns="
  // prefix follows.
  if (id.namespaceUri.empty()) return text + ToString(id.nodeId);
  text += "nsu=" + EscapeUri(id.namespaceUri) + ";";
  // Leaves out "ns=" because the URI already names the namespace; a namespaceIndex set beside a
  // URI would not appear in the text.
  AppendIdentifier(text, id.nodeId);
  return text;
}

// "ns=2;s=Tank.Level" loses "ns=2;" first, then "s=Tank.Level" becomes a string identifier in
// namespace 2. A "nsu=" prefix is refused here; only ParseExpandedNodeId takes it.
NodeId ParseNodeId(std::string_view text) {
  std::string_view rest = text;
  const uint16_t ns = ParseNamespaceIndex(text, rest);
  return ParseIdentifier(text, rest, ns);
}

// The prefixes are taken in a fixed order, "svr" before "nsu" or "ns". One out of place reaches
// ParseIdentifier and is refused.
ExpandedNodeId ParseExpandedNodeId(std::string_view text) {
  std::string_view rest = text;
  ExpandedNodeId id;
  if (auto svr = TakePrefix(rest, "svr")) {
    auto n = ParseNumber<uint32_t>(*svr);
    if (!n) FailText(text, "the server index is not a number");
    id.serverIndex = *n;
  }
  if (auto uri = TakePrefix(rest, "nsu")) {
    auto unescaped = UnescapeUri(*uri);
    if (!unescaped || unescaped->empty())
      FailText(text, "the namespace URI is empty or badly escaped");
    id.namespaceUri = std::move(*unescaped);
    // After a URI no "ns=" is looked for, so "nsu=urn:x;ns=2;i=5" fails. The index stays 0 until
    // someone resolves the URI.
    id.nodeId = ParseIdentifier(text, rest, 0);
    return id;
  }
  const uint16_t ns = ParseNamespaceIndex(text, rest);
  id.nodeId = ParseIdentifier(text, rest, ns);
  return id;
}

}  // namespace opcua
