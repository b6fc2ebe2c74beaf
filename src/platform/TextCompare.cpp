// This file implements the comparison of texts without regard to case, with ICU.
#include "platform/TextCompare.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bitset>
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

void FillSortKey(const UCollator* c, std::u16string_view text, std::string& key) {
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

// ---- rank keys ----

constexpr size_t kAscii = 128;
// The rank of each ASCII character whose texts may be keyed by ranks; 0 for the others.
using Ranks = std::array<uint8_t, kAscii>;

struct SetCloser {
  void operator()(USet* s) const { uset_close(s); }
};

// Marks the ASCII characters that the collator weighs together with others: those of its
// contractions and prefix rules made of ASCII characters alone, and those it expands into more
// than one weight. On a failure, marks all.
void MarkJoinedCharacters(const UCollator* c, std::bitset<kAscii>& marked) {
  const std::unique_ptr<USet, SetCloser> contractions(uset_openEmpty());
  const std::unique_ptr<USet, SetCloser> expansions(uset_openEmpty());
  UErrorCode status = U_ZERO_ERROR;
  ucol_getContractionsAndExpansions(c, contractions.get(), expansions.get(), true, &status);
  for (const USet* set : {contractions.get(), expansions.get()}) {
    for (int32_t i = 0; U_SUCCESS(status) && i < uset_getItemCount(set); ++i) {
      UChar32 start = 0, end = 0;
      std::array<UChar, 256> units{};
      const int32_t length = uset_getItem(set, i, &start, &end, units.data(),
                                          static_cast<int32_t>(units.size()), &status);
      if (length == 0) {
        for (UChar32 cp = start; cp <= end && cp < static_cast<UChar32>(kAscii); ++cp) {
          marked.set(static_cast<size_t>(cp));
        }
      } else if (const std::u16string_view s(units.data(), static_cast<size_t>(length));
                 U_SUCCESS(status) && IsAscii(s)) {
        for (char16_t u : s) marked.set(u);
      }
    }
  }
  if (U_FAILURE(status)) marked.set();
}

// The ranks of the ASCII characters under the collator. A text of characters that each carry
// one primary weight of their own, and that tie at the collator's strength exactly where their
// primary weights tie, compares as the sequence of those weights: each character gets the rank
// of its weight. A character that has no primary weight, that the collator weighs together with
// others, or whose primary weight another character shares without tying with it, gets none.
Ranks RankCharacters(const UCollator* c) {
  std::bitset<kAscii> excluded;
  MarkJoinedCharacters(c, excluded);
  UErrorCode status = U_ZERO_ERROR;
  if (ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status)) {
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) excluded.set(digit);
  }
  struct Weighed {
    char16_t ch;
    std::string key;  // the collator's key of the character alone
    std::string_view primary() const { return std::string_view(key).substr(0, key.find('\x01')); }
  };
  std::vector<Weighed> weighed;
  for (char16_t ch = 0; ch < kAscii; ++ch) {
    if (excluded[ch]) continue;
    Weighed w{ch, {}};
    FillSortKey(c, std::u16string_view(&ch, 1), w.key);
    if (!w.primary().empty()) weighed.push_back(std::move(w));
  }
  std::sort(weighed.begin(), weighed.end(),
            [](const Weighed& a, const Weighed& b) { return a.key < b.key; });
  Ranks ranks{};
  uint8_t rank = 0;
  for (size_t i = 0; i < weighed.size(); ++i) {
    if (i == 0 || weighed[i].key != weighed[i - 1].key) ++rank;
    ranks[weighed[i].ch] = rank;
  }
  for (size_t i = 1; i < weighed.size(); ++i) {
    const Weighed &low = weighed[i - 1], &high = weighed[i];
    if (low.key == high.key || low.primary() != high.primary()) continue;
    for (const Weighed& w : weighed) {
      if (w.key == low.key || w.key == high.key) ranks[w.ch] = 0;
    }
  }
  return ranks;
}

const Ranks& ThreadRanks() {
  thread_local const Ranks ranks = RankCharacters(ThreadCollator());
  return ranks;
}

// ---- keys that may mislead ----

bool IsMark(UChar32 cp) { return (U_GET_GC_MASK(cp) & U_GC_M_MASK) != 0; }

// Whether the collator gives the character alone a primary weight.
bool HasPrimaryWeight(const UCollator* c, UChar32 cp) {
  std::array<UChar, 2> units{};
  int32_t length = 0;
  U16_APPEND_UNSAFE(units.data(), length, cp);
  std::string key;
  FillSortKey(c, std::u16string_view(units.data(), static_cast<size_t>(length)), key);
  return !key.empty() && key[0] != '\x01';  // level separator first: no primary weight
}

// HasPrimaryWeight of the thread's collator, remembered for the basic plane.
bool ThreadHasPrimaryWeight(UChar32 cp) {
  enum Known : uint8_t { kUnknown, kPrimary, kNone };
  thread_local std::vector<uint8_t> known(size_t{1} << 16, kUnknown);
  if (cp >= static_cast<UChar32>(known.size())) return HasPrimaryWeight(ThreadCollator(), cp);
  uint8_t& k = known[static_cast<size_t>(cp)];
  if (k == kUnknown) k = HasPrimaryWeight(ThreadCollator(), cp) ? kPrimary : kNone;
  return k == kPrimary;
}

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
  FillSortKey(ThreadCollator(), text, key);
}

bool TextKeyMayMislead(std::u16string_view text) {
  // No character below U+0300 is a mark.
  constexpr char16_t kFirstMark = 0x0300;
  if (std::all_of(text.begin(), text.end(), [](char16_t u) { return u < kFirstMark; })) {
    return false;
  }
  thread_local const bool backwards = [] {
    UErrorCode status = U_ZERO_ERROR;
    return ucol_getAttribute(ThreadCollator(), UCOL_FRENCH_COLLATION, &status) != UCOL_OFF;
  }();
  // Whether the character before, marks skipped, has a primary weight; none before the first.
  bool weighed = false;
  for (size_t i = 0; i < text.size();) {
    UChar32 cp = 0;
    U16_NEXT(text.data(), i, text.size(), cp);
    if (!IsMark(cp)) {
      weighed = ThreadHasPrimaryWeight(cp);
    } else if (backwards || !weighed) {
      return true;
    }
  }
  return false;
}

bool TextRankKey(std::u16string_view text, std::string& key) {
  // Without a branch per character, a key costs a few cycles per character. First, whether all
  // characters are ASCII, four at a time.
  constexpr uint64_t kHighBits = 0xFF80FF80FF80FF80u;
  uint64_t bits = 0;
  size_t i = 0;
  for (uint64_t four = 0; i + 4 <= text.size(); i += 4) {
    std::memcpy(&four, text.data() + i, sizeof four);
    bits |= four;
  }
  for (; i < text.size(); ++i) bits |= text[i];
  if ((bits & kHighBits) != 0) return false;
  const Ranks& ranks = ThreadRanks();
  key.resize(text.size());
  for (i = 0; i < text.size(); ++i) key[i] = static_cast<char>(ranks[text[i]]);
  return std::memchr(key.data(), 0, key.size()) == nullptr;  // each has a rank
}

}  // namespace platform
