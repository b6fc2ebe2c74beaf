// This file implements the typed literal form of Variants.
#include "platform/VariantLiteral.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/AsciiCase.h"
#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/Utf.h"

namespace platform {

namespace {

// Turns a Variant into a literal text and reads such a text back, both directions built to give an
// identical value. Formatting is a recursive walk: AppendLiteral quotes texts, hands other scalars
// to ScalarText and calls itself for array elements. Parsing is recursive descent over one
// position, pos_: value picks a branch by the first character, and array calls value again for its
// elements. Numbers are first cut out as a Token and converted once a suffix, type name or place
// tells their type. Malformed text ends in fail, which throws. A change to one direction needs its
// counterpart in the other.
struct TypeName {
  VarType type;
  std::string_view name;
};

// Read in both directions, by NameOf and TypeNamed. The size must match the rows: a surplus entry
// would have an empty name, which TypeNamed would find for an empty word.
constexpr std::array<TypeName, 17> kTypeNames = {{
    {VarType::Int8, "Int8"},
    {VarType::Byte, "Byte"},
    {VarType::Int16, "Int16"},
    {VarType::UInt16, "UInt16"},
    {VarType::Int32, "Int32"},
    {VarType::UInt32, "UInt32"},
    {VarType::Int64, "Int64"},
    {VarType::UInt64, "UInt64"},
    {VarType::Float, "Float"},
    {VarType::Double, "Double"},
    {VarType::Currency, "Currency"},
    {VarType::Date, "Date"},
    {VarType::String, "String"},
    {VarType::Object, "Object"},
    {VarType::Error, "Error"},
    {VarType::Bool, "Bool"},
    {VarType::Variant, "Variant"},
}};

// The types written as Name(value).
constexpr std::array<VarType, 7> kWrapped = {VarType::Int8,   VarType::Byte,   VarType::UInt16,
                                             VarType::UInt32, VarType::UInt64, VarType::Date,
                                             VarType::Error};

std::string_view NameOf(VarType type) {
  for (const TypeName& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "Variant";
}

// Setting bit 0x20 turns an ASCII capital into its small letter, as A (0x41) into a (0x61), and
// leaves digits alone, which already have that bit. The comparison covers the lengths too, so a
// prefix does not match.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x | 0x20) == (y | 0x20);  // only ever used on letters and digits
  });
}

std::optional<VarType> TypeNamed(std::string_view name) {
  for (const TypeName& t : kTypeNames) {
    if (EqualsNoCase(t.name, name)) return t.type;
  }
  return std::nullopt;
}

std::string Hex(uint64_t v) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, r.ptr);
  std::transform(s.begin(), s.end(), s.begin(), AsciiUpper<char>);
  return s;
}

// ---- formatting ----

template <class Real, class Bits>
std::string RealText(Real x) {
  if (std::isnan(x)) {
    auto bits = std::bit_cast<Bits>(x);
    // Only the usual quiet NaN gets the short word. Another payload or a set sign bit is written
    // out as bits, since no decimal could carry it.
    if (bits == std::bit_cast<Bits>(std::numeric_limits<Real>::quiet_NaN())) return "NaN";
    return "NaN(&H" + Hex(bits) + ")";
  }
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  // Without a precision argument to_chars gives the shortest decimal that reads back to the same
  // Real. Hence the separate float version: the float 1.1 widened to double would give
  // 1.100000023841858.
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string DoubleText(double x) { return RealText<double, uint64_t>(x); }
std::string FloatText(float x) { return RealText<float, uint32_t>(x); }

void AppendQuoted(const std::u16string& text, std::u16string& out) {
  out += u'"';
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF;
    if (pair) {
      out += c;
      out += text[++i];
    } else if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF)) {
      out += FromUtf8("\\u{" + Hex(c) + "}");  // controls and lone surrogates
    } else {
      out += c;
    }
  }
  out += u'"';
}

std::string ScalarText(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Bool:
      return v.asBool() ? "True" : "False";
    case VarType::Int16:
      return std::to_string(v.asInteger()) + "%";
    case VarType::Int32:
      return std::to_string(v.asInteger()) + "&";
    case VarType::Int64:
      return std::to_string(v.asInteger()) + "^";
    case VarType::UInt64:
      // asInteger hands back the 64 bits as signed, so the cast restores the upper half of the
      // range: -1 is written as 18446744073709551615.
      return "UInt64(" + std::to_string(uint64_t(v.asInteger())) + ")";
    case VarType::Currency:
      return ToUtf8(ToText(v)) + "@";
    case VarType::Double:
      return DoubleText(v.asNumber()) + "#";
    case VarType::Float:
      // asNumber widens to double; narrowing back restores the float, so that FloatText finds the
      // short decimal.
      return FloatText(static_cast<float>(v.asNumber())) + "!";
    case VarType::Date:
      return "Date(" + DoubleText(v.asNumber()) + ")";
    case VarType::Error:
      return "Error(" + std::to_string(v.asErrorCode()) + ")";
    case VarType::Object:
      if (v.asObject() == nullptr) return "Nothing";
      throw ComError(err::kTypeMismatch, u"Type mismatch: an object has no literal form");
    // Int8, Byte, UInt16 and UInt32 come here, each written as name and number, such as Byte(255).
    default:
      return std::string(NameOf(v.type())) + "(" + std::to_string(v.asInteger()) + ")";
  }
}

// depth counts the arrays around v: the outermost array has 0 and the 64th nested one 63, so the
// check refuses the 65th. A scalar inside the 64th array is still written. Parser::array applies
// the same limit to the same count.
void AppendLiteral(const Variant& v, int depth, std::u16string& out) {
  if (v.isText()) return AppendQuoted(v.asText(), out);
  if (!v.isArray()) {
    out += FromUtf8(ScalarText(v));
    return;
  }
  if (depth >= kMaxLiteralDepth) {
    throw ComError(err::kInvalidCall, u"Arrays nested deeper than 64 levels have no literal form");
  }
  const SafeArray& a = v.asArray();
  std::string head = "Array(";
  for (size_t d = 0; d < a.bounds().size(); ++d) {
    const Bound& b = a.bounds()[d];
    // A dimension without elements is written with its upper bound one below the lower, as 0 To
    // -1, which bounds() reads back as count 0.
    head += (d ? ", " : "") + std::to_string(b.lower) + " To " + std::to_string(b.upper());
  }
  head += ")";
  if (a.elementType() != VarType::Variant) head += " As " + std::string(NameOf(a.elementType()));
  out += FromUtf8(head + "[");
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) out += u", ";
    AppendLiteral(a.elements()[i], depth + 1, out);
  }
  out += u']';
}

// ---- parsing ----

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Only views the text, which must outlive the parser. pos_ counts UTF-16 units and moves forward,
// except where elementType steps back. value stops right after one literal, which lets
// ParseLiteralAt take one from a list while ParseLiteral adds expectEnd.
class Parser {
 public:
  Parser(std::u16string_view text, size_t pos) : text_(text), pos_(pos) {}

  size_t pos() const { return pos_; }

  Variant value(int depth) {
    skipBlanks();
    if (pos_ >= text_.size()) fail(pos_, "expected a value");
    char16_t c = text_[pos_];
    if (c == u'"') return text();
    if (IsDigit(c) || c == u'-' || c == u'.') return number();
    if (IsLetter(c)) return named(depth);
    fail(pos_, "expected a value");
  }

  void expectEnd() {
    skipBlanks();
    if (pos_ < text_.size()) fail(pos_, "unexpected text after the value");
  }

 private:
  // Positions count UTF-16 units but columns count characters, so the second half of a surrogate
  // pair adds nothing: position 2 behind one emoji is column 2, not 3. Counting starts at the
  // beginning of text_ even when parsing began later.
  [[noreturn]] void fail(size_t at, const std::string& what) const {
    size_t column = 1;
    for (size_t i = 0; i < at && i < text_.size(); ++i) {
      bool trailOfPair = i > 0 && text_[i] >= 0xDC00 && text_[i] <= 0xDFFF &&
                         text_[i - 1] >= 0xD800 && text_[i - 1] <= 0xDBFF;
      if (!trailOfPair) ++column;
    }
    throw ComError(err::kInvalidCall,
                   FromUtf8("Invalid literal at column " + std::to_string(column) + ": " + what));
  }

  void skipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  // Blanks before c are consumed even when c is not there, so a false result can still have moved
  // pos_.
  bool accept(char16_t c) {
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void expect(char16_t c) {
    if (!accept(c)) fail(pos_, std::string("expected '") + static_cast<char>(c) + "'");
  }

  // Letters and digits from pos_ on, as ASCII.
  std::string word() {
    skipBlanks();
    std::string w;
    while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) {
      w += static_cast<char>(text_[pos_++]);
    }
    return w;
  }

  // A decimal number: optional "-", digits with an optional ".", an optional exponent.
  struct Token {
    size_t begin;
    std::string chars;
    // False as soon as a point or an exponent is seen, whatever the value: 1.0% and 1e2& are
    // refused by integer().
    bool integral;
  };

  // Copies the characters unconverted, since the type is known only later and from_chars needs
  // char, not char16_t. Digits may be missing on one side of the point, as in 5. or .5, but not on
  // both.
  Token decimal() {
    skipBlanks();
    Token t{pos_, "", true};
    auto take = [&] { t.chars += static_cast<char>(text_[pos_++]); };
    auto digits = [&] {
      size_t n = 0;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) take(), ++n;
      return n;
    };
    if (pos_ < text_.size() && text_[pos_] == u'-') take();
    size_t mantissa = digits();
    if (pos_ < text_.size() && text_[pos_] == u'.')
      take(), t.integral = false, mantissa += digits();
    if (mantissa == 0) fail(t.begin, "expected a number");
    if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
      take(), t.integral = false;
      if (pos_ < text_.size() && (text_[pos_] == u'+' || text_[pos_] == u'-')) take();
      if (digits() == 0) fail(pos_, "expected the digits of the exponent");
    }
    return t;
  }

  template <class T>
  T integer(const Token& t, std::string_view typeName) {
    if (!t.integral) fail(t.begin, std::string(typeName) + " takes a whole number");
    T n{};
    auto r = std::from_chars(t.chars.data(), t.chars.data() + t.chars.size(), n);
    // from_chars takes no minus for an unsigned type, so UInt64(-1) fails here as outside the
    // range, just as a number too large for T does.
    if (r.ec != std::errc() || r.ptr != t.chars.data() + t.chars.size()) {
      fail(t.begin, t.chars + " is outside the range of " + std::string(typeName));
    }
    return n;
  }

  // Leaves the range check to ConvertTo and replaces its error by one that gives the column: 300
  // for Byte passes the first step and fails in the second. UInt64 cannot go this way, as its
  // upper half does not fit Int64.
  int64_t integerOfType(const Token& t, VarType type) {
    std::string_view name = NameOf(type);
    auto n = integer<int64_t>(t, name);
    try {
      return ConvertTo(type, Variant::Int64(n)).asInteger();
    } catch (const ComError&) {
      fail(t.begin, t.chars + " is outside the range of " + std::string(name));
    }
  }

  template <class Real>
  Real real(const Token& t, std::string_view typeName) {
    Real x{};
    auto r = std::from_chars(t.chars.data(), t.chars.data() + t.chars.size(), x);
    if (r.ec != std::errc()) {
      fail(t.begin, t.chars + " is outside the range of " + std::string(typeName));
    }
    return x;
  }

  // Stays in integers, because a double could not hold every count of ten-thousandths. The
  // fraction is padded to four digits and joined to the whole part: -12.5 gives 12 and 5, then
  // 125000, and so -125000.
  int64_t currency(const Token& t) {
    size_t point = t.chars.find('.');
    std::string whole = t.chars.substr(0, point);
    std::string frac = point == std::string::npos ? "" : t.chars.substr(point + 1);
    // Must come before the padding below, where 4 - frac.size() would wrap around for a longer
    // fraction.
    if (t.chars.find_first_of("eE") != std::string::npos || frac.size() > 4) {
      fail(t.begin, "Currency takes at most 4 decimals and no exponent");
    }
    bool negative = !whole.empty() && whole[0] == '-';
    if (negative) whole.erase(0, 1);
    std::string digits = whole + frac + std::string(4 - frac.size(), '0');
    uint64_t magnitude = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The negative range reaches one further than the positive, so a magnitude of 2^63 is allowed
    // only with a minus. Negating as unsigned and then casting gives the lowest int64_t without
    // signed overflow.
    uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (r.ec != std::errc() || magnitude > limit) {
      fail(t.begin, t.chars + " is outside the range of Currency");
    }
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }

  // A number with its type suffix, or -Infinity with # or !.
  Variant number() {
    if (text_[pos_] == u'-' && pos_ + 1 < text_.size() && IsLetter(text_[pos_ + 1])) {
      size_t begin = pos_++;
      if (!EqualsNoCase(word(), "Infinity")) fail(begin, "expected a number");
      return realSuffix(-std::numeric_limits<double>::infinity(), begin);
    }
    Token t = decimal();
    if (pos_ >= text_.size()) fail(pos_, "expected a type suffix (% & ^ @ # !) after the number");
    // The suffix must follow the digits directly, as no blanks are skipped here. Reading it moves
    // pos_ on, hence pos_ - 1 in the default branch.
    switch (text_[pos_++]) {
      case u'%':
        return Variant::Int16(static_cast<int16_t>(integerOfType(t, VarType::Int16)));
      case u'&':
        return Variant::Int32(static_cast<int32_t>(integerOfType(t, VarType::Int32)));
      case u'^':
        return Variant::Int64(integer<int64_t>(t, "Int64"));
      case u'@':
        return Variant::Currency(currency(t));
      case u'#':
        return Variant::Double(real<double>(t, "Double"));
      case u'!':
        return Variant::Float(real<float>(t, "Float"));
      default:
        fail(pos_ - 1, "expected a type suffix (% & ^ @ # !) after the number");
    }
  }

  // A double given by a word (Infinity, NaN) and then its suffix.
  Variant realSuffix(double x, size_t begin) {
    if (pos_ < text_.size() && text_[pos_] == u'#') return ++pos_, Variant::Double(x);
    if (pos_ < text_.size() && text_[pos_] == u'!') {
      return ++pos_, Variant::Float(static_cast<float>(x));
    }
    fail(pos_, "expected the type suffix # or ! after the number");
  }

  // The bit pattern of a NaN: "(&H...)" after the word NaN, or the usual quiet NaN.
  std::optional<uint64_t> nanBits() {
    if (!accept(u'(')) return std::nullopt;
    skipBlanks();
    size_t begin = pos_;
    bool ampersand = pos_ < text_.size() && text_[pos_] == u'&';
    if (ampersand) ++pos_;
    std::string digits = word();
    uint64_t bits = 0;
    bool hex = ampersand && digits.size() > 1 && (digits[0] == 'H' || digits[0] == 'h');
    auto r =
        std::from_chars(digits.data() + (hex ? 1 : 0), digits.data() + digits.size(), bits, 16);
    if (!hex || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
      fail(begin, "expected the bit pattern of the NaN as &H followed by hex digits");
    }
    expect(u')');
    return bits;
  }

  Variant nan(size_t begin) {
    std::optional<uint64_t> bits = nanBits();
    // The suffix decides how the bits are read, so it is looked at before any conversion:
    // &H7FC00001 is a NaN as a float but an ordinary tiny number as a double.
    if (pos_ < text_.size() && text_[pos_] == u'!') {
      ++pos_;
      float f = std::numeric_limits<float>::quiet_NaN();
      if (bits) f = std::bit_cast<float>(static_cast<uint32_t>(*bits));
      // The cast above keeps the low 32 bits, so &H17FC00000 would pass as the NaN 7FC00000; the
      // comparison with UINT32_MAX refuses it.
      if (!std::isnan(f) || (bits && *bits > UINT32_MAX))
        fail(begin, "not the bit pattern of a NaN");
      return Variant::Float(f);
    }
    double d = bits ? std::bit_cast<double>(*bits) : std::numeric_limits<double>::quiet_NaN();
    if (!std::isnan(d)) fail(begin, "not the bit pattern of a NaN");
    return realSuffix(d, begin);
  }

  // The serial number inside Date( ).
  double dateNumber() {
    skipBlanks();
    size_t begin = pos_;
    // A date has no suffix, so infinity and NaN are handled here and not through realSuffix and
    // nan, which insist on one.
    if (pos_ < text_.size() && IsLetter(text_[pos_])) {
      std::string w = word();
      if (EqualsNoCase(w, "Infinity")) return std::numeric_limits<double>::infinity();
      if (EqualsNoCase(w, "NaN")) {
        std::optional<uint64_t> bits = nanBits();
        double d = bits ? std::bit_cast<double>(*bits) : std::numeric_limits<double>::quiet_NaN();
        if (!std::isnan(d)) fail(begin, "not the bit pattern of a NaN");
        return d;
      }
      fail(begin, "expected a number");
    }
    if (pos_ + 1 < text_.size() && text_[pos_] == u'-' && IsLetter(text_[pos_ + 1])) {
      ++pos_;
      if (!EqualsNoCase(word(), "Infinity")) fail(begin, "expected a number");
      return -std::numeric_limits<double>::infinity();
    }
    return real<double>(decimal(), "Date");
  }

  Variant named(int depth) {
    size_t begin = pos_;
    std::string w = word();
    if (EqualsNoCase(w, "Empty")) return Variant();
    if (EqualsNoCase(w, "Null")) return Variant::Null();
    if (EqualsNoCase(w, "Nothing")) return Variant(std::shared_ptr<Object>());
    if (EqualsNoCase(w, "True")) return Variant::Bool(true);
    if (EqualsNoCase(w, "False")) return Variant::Bool(false);
    if (EqualsNoCase(w, "Infinity"))
      return realSuffix(std::numeric_limits<double>::infinity(), begin);
    if (EqualsNoCase(w, "NaN")) return nan(begin);
    if (EqualsNoCase(w, "Array")) return array(begin, depth);
    std::optional<VarType> type = TypeNamed(w);
    // A known type name is not enough: Int32(5) is refused because that type is written with a
    // suffix, as 5&.
    if (!type || std::find(kWrapped.begin(), kWrapped.end(), *type) == kWrapped.end()) {
      fail(begin, "unknown word '" + w + "'");
    }
    expect(u'(');
    Variant v;
    if (*type == VarType::Date) {
      v = Variant::Date(dateNumber());
    } else if (*type == VarType::UInt64) {
      // Parsed as unsigned to reach the full range and passed on as the same 64 bits:
      // 18446744073709551615 travels as -1, which OfType takes without a range check.
      v = Variant::OfType(VarType::UInt64, static_cast<int64_t>(integer<uint64_t>(decimal(), w)));
    } else if (*type == VarType::Error) {
      v = Variant::Error(static_cast<int32_t>(integerOfType(decimal(), VarType::Int32)));
    } else {
      v = Variant::OfType(*type, integerOfType(decimal(), *type));
    }
    expect(u')');
    return v;
  }

  // Hex digits of \u{...}, with the braces.
  char32_t codePoint(size_t escapeBegin) {
    if (pos_ >= text_.size() || text_[pos_] != u'{') fail(escapeBegin, "expected '{' after \\u");
    std::string digits;
    for (++pos_; pos_ < text_.size() && text_[pos_] != u'}' && digits.size() <= 6; ++pos_) {
      // A unit beyond ASCII becomes ?, which is no hex digit and makes the test below fail. Plain
      // narrowing would turn U+0141 into 0x41, the letter A, and accept it.
      digits += static_cast<char>(text_[pos_] < 0x80 ? text_[pos_] : '?');
    }
    uint32_t cp = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, 16);
    if (pos_ >= text_.size() || text_[pos_] != u'}' || digits.empty() || r.ec != std::errc() ||
        r.ptr != digits.data() + digits.size() || cp > 0x10FFFF) {
      fail(escapeBegin, "expected \\u{X} with 1 to 6 hex digits up to 10FFFF");
    }
    ++pos_;
    return cp;
  }

  Variant text() {
    // begin stays on the opening quote, so a text that never closes is reported where it starts.
    size_t begin = pos_++;
    std::u16string out;
    while (true) {
      if (pos_ >= text_.size()) fail(begin, "text without its closing quote");
      char16_t c = text_[pos_++];
      if (c == u'"') return Variant(std::move(out));
      if (c != u'\\') {
        out += c;
        continue;
      }
      size_t escape = pos_ - 1;
      if (pos_ >= text_.size()) fail(escape, "text without its closing quote");
      switch (char16_t e = text_[pos_++]) {
        case u'"':
        case u'\\':
          out += e;
          break;
        case u'n':
          out += u'\n';
          break;
        case u'r':
          out += u'\r';
          break;
        case u't':
          out += u'\t';
          break;
        case u'u': {
          char32_t cp = codePoint(escape);
          if (cp > 0xFFFF) {
            // Splits the code point into a surrogate pair; 0xD7C0 is 0xD800 less the 0x40 that
            // 0x10000 >> 10 contributes. For U+1F600 the shift gives 0x7D and so 0xD83D, and the
            // low ten bits 0x200 give 0xDE00.
            out += static_cast<char16_t>(0xD7C0 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
          } else {
            out += static_cast<char16_t>(cp);
          }
          break;
        }
        default:
          fail(escape, "unknown escape sequence");
      }
    }
  }

  int32_t bound() {
    Token t = decimal();
    return static_cast<int32_t>(integerOfType(t, VarType::Int32));
  }

  std::vector<Bound> bounds() {
    std::vector<Bound> out;
    size_t total = 1;
    do {
      skipBlanks();
      size_t begin = pos_;
      int32_t lower = bound();
      if (!EqualsNoCase(word(), "To")) fail(pos_, "expected 'To' between the bounds");
      int32_t upper = bound();
      // Computed in 64 bits, since the full int32_t span holds 2^32 values. An upper bound one
      // below the lower gives 0, an empty dimension; a lower one is refused.
      int64_t count = int64_t{upper} - lower + 1;
      if (count < 0) fail(begin, "the upper bound is below the lower bound");
      // Dividing the limit avoids a product that could overflow, and testing count > 0 keeps the
      // divisor from being zero. With a count of 3, the total so far may be at most 89478485.
      if (count > 0 && total > kMaxArrayElements / static_cast<uint64_t>(count)) {
        fail(begin, "too many elements");
      }
      total *= static_cast<size_t>(count);
      out.push_back(Bound{lower, static_cast<int32_t>(count)});
    } while (accept(u','));
    return out;
  }

  VarType elementType() {
    size_t save = pos_;
    // word() has moved past whatever stands here, so without As the position is put back for the [
    // that array() expects.
    if (!EqualsNoCase(word(), "As")) {
      pos_ = save;
      return VarType::Variant;
    }
    skipBlanks();
    size_t begin = pos_;
    std::string name = word();
    std::optional<VarType> type = TypeNamed(name);
    if (!type) fail(begin, "unknown element type '" + name + "'");
    return *type;
  }

  Variant array(size_t begin, int depth) {
    // Checked before anything else is read, so the recursion through value() stays bounded however
    // deep the input nests.
    if (depth >= kMaxLiteralDepth) fail(begin, "arrays nested deeper than 64 levels");
    expect(u'(');
    std::vector<Bound> dims = bounds();
    expect(u')');
    VarType type = elementType();
    size_t expected = 1;
    for (const Bound& b : dims) expected *= static_cast<size_t>(b.count);
    expect(u'[');
    std::vector<Variant> elements;
    if (!accept(u']')) {
      do {
        skipBlanks();
        size_t at = pos_;
        // Tested before the element is parsed, so the column points at the first element too many
        // and the list never outgrows the bounds.
        if (elements.size() == expected) fail(at, "more elements than the bounds hold");
        Variant e = value(depth + 1);
        // FromElements would convert a differing element, so 1.5# in an Int32 array would not stay
        // as written. Demanding the exact type prevents that.
        if (type != VarType::Variant && e.type() != type) {
          fail(at, "an element of an array of " + std::string(NameOf(type)) + " must be " +
                       std::string(NameOf(type)));
        }
        elements.push_back(std::move(e));
      } while (accept(u','));
      expect(u']');
    }
    if (elements.size() != expected) {
      fail(pos_ - 1, std::to_string(elements.size()) + " elements for bounds that hold " +
                         std::to_string(expected));
    }
    return Variant(SafeArray::FromElements(type, std::move(dims), std::move(elements)));
  }

  std::u16string_view text_;
  size_t pos_;
};

}  // namespace

std::u16string FormatLiteral(const Variant& v) {
  std::u16string out;
  AppendLiteral(v, 0, out);
  return out;
}

Variant ParseLiteral(std::u16string_view text, size_t start) {
  Parser p(text, start);
  Variant v = p.value(0);
  p.expectEnd();
  return v;
}

Variant ParseLiteralAt(std::u16string_view text, size_t& pos) {
  Parser p(text, pos);
  Variant v = p.value(0);
  // Reached only on success, so after a failure the caller's pos is unchanged. Blanks and
  // separators after the literal are left to the caller.
  pos = p.pos();
  return v;
}

}  // namespace platform
