// This file implements the comparison of texts without regard to case, with ICU.
#include "platform/TextCompare.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/AsciiCase.h"

namespace platform {

namespace {

// ---- case folding ----

bool IsAscii(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

bool AsciiEqual(char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); }

// The full case folding of one code point, appended to out.
void AppendFolded(std::u16string_view cp, std::u16string& out) {
  UChar buf[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(buf, 8, cp.data(), static_cast<int32_t>(cp.size()), U_FOLD_CASE_DEFAULT,
                            &status);
  if (U_SUCCESS(status)) {
    out.append(buf, static_cast<size_t>(n));
  } else {
    out.append(cp);
  }
}

// A folded text that remembers where each of its units came from, so that a match in the
// folded text is a position in the original one.
struct FoldedText {
  std::u16string units;
  std::vector<size_t> origin;  // origin[i]: position in the original of the code point of unit i
  std::vector<bool> starts;    // starts[i]: unit i begins the folding of a code point
};

FoldedText FoldWithOrigins(std::u16string_view text) {
  FoldedText f;
  for (size_t i = 0; i < text.size();) {
    size_t len = U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]) ? 2 : 1;
    size_t before = f.units.size();
    AppendFolded(text.substr(i, len), f.units);
    for (size_t k = before; k < f.units.size(); ++k) {
      f.origin.push_back(i);
      f.starts.push_back(k == before);
    }
    i += len;
  }
  f.starts.push_back(true);  // the end is a boundary
  f.origin.push_back(text.size());
  return f;
}

std::u16string Fold(std::u16string_view text) {
  if (IsAscii(text)) return AsciiLowered(text);
  std::u16string out(text);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(n));  // preflighted length; the second attempt fits
      continue;
    }
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(n));
    break;
  }
  return out;
}

// Whether the folded needle matches at unit pos, covering whole code points of the original.
bool MatchesAt(const FoldedText& t, const std::u16string& needle, size_t pos) {
  return t.starts[pos] && t.starts[pos + needle.size()] &&
         t.units.compare(pos, needle.size(), needle) == 0;
}

// ---- collation ----

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// The collator of the default locale; the POSIX locale's collation tells case apart even at the
// primary level, so it and a locale without collation data fall back to the root collation.
UCollator* OpenCollator() {
  UErrorCode status = U_ZERO_ERROR;
  const char* locale = uloc_getDefault();
  bool posix = std::strstr(locale, "POSIX") != nullptr || std::strcmp(locale, "c") == 0;
  UCollator* c = posix ? nullptr : ucol_open(locale, &status);
  if (c == nullptr || U_FAILURE(status)) {
    if (c != nullptr) ucol_close(c);
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
  }
  ucol_setStrength(c, UCOL_SECONDARY);
  return c;
}

UCollator* ThreadCollator() {
  thread_local std::unique_ptr<UCollator, CollatorCloser> collator(OpenCollator());
  return collator.get();
}

int32_t Length(std::u16string_view s) { return static_cast<int32_t>(s.size()); }

}  // namespace

std::u16string TextFold(std::u16string_view text) { return Fold(text); }

bool TextEquals(std::u16string_view a, std::u16string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), AsciiEqual);
  }
  return Fold(a) == Fold(b);
}

bool TextStartsWith(std::u16string_view text, std::u16string_view prefix) {
  if (prefix.empty()) return true;
  std::u16string_view head = text.substr(0, prefix.size());
  if (IsAscii(prefix) && IsAscii(head))
    return head.size() == prefix.size() && TextEquals(head, prefix);
  FoldedText t = FoldWithOrigins(text);
  std::u16string p = Fold(prefix);
  return p.size() <= t.units.size() && MatchesAt(t, p, 0);
}

size_t TextFind(std::u16string_view text, std::u16string_view needle) {
  if (needle.empty()) return 0;
  if (IsAscii(text) && IsAscii(needle)) {
    auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), AsciiEqual);
    return it == text.end() ? std::u16string_view::npos : static_cast<size_t>(it - text.begin());
  }
  FoldedText t = FoldWithOrigins(text);
  std::u16string n = Fold(needle);
  for (size_t pos = t.units.find(n); pos != std::u16string::npos; pos = t.units.find(n, pos + 1)) {
    if (MatchesAt(t, n, pos)) return t.origin[pos];
  }
  return std::u16string_view::npos;
}

size_t TextFindLast(std::u16string_view text, std::u16string_view needle) {
  if (needle.empty()) return text.size();
  if (IsAscii(text) && IsAscii(needle)) {
    auto it = std::find_end(text.begin(), text.end(), needle.begin(), needle.end(), AsciiEqual);
    return it == text.end() ? std::u16string_view::npos : static_cast<size_t>(it - text.begin());
  }
  FoldedText t = FoldWithOrigins(text);
  std::u16string n = Fold(needle);
  for (size_t pos = t.units.rfind(n); pos != std::u16string::npos;
       pos = pos == 0 ? std::u16string::npos : t.units.rfind(n, pos - 1)) {
    if (MatchesAt(t, n, pos)) return t.origin[pos];
  }
  return std::u16string_view::npos;
}

bool TextContains(std::u16string_view text, std::u16string_view needle) {
  return TextFind(text, needle) != std::u16string_view::npos;
}

int TextCompare(std::u16string_view a, std::u16string_view b) {
  return static_cast<int>(ucol_strcoll(ThreadCollator(), a.data(), Length(a), b.data(), Length(b)));
}

void TextSortKey(std::u16string_view text, std::string& key) {
  UCollator* c = ThreadCollator();
  // Room for twice the last key first: keys of similar texts then need one pass of the collator.
  constexpr size_t kFirstRoom = 64;
  key.resize(std::max(2 * key.size(), kFirstRoom));
  auto fill = [&] {
    return ucol_getSortKey(c, text.data(), Length(text), reinterpret_cast<uint8_t*>(key.data()),
                           static_cast<int32_t>(key.size()));
  };
  int32_t n = fill();
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(n));
    n = fill();
  }
  key.resize(n > 0 ? static_cast<size_t>(n) - 1 : 0);  // without the terminating zero byte
}

}  // namespace platform
