// This file implements the property bags in memory and in a text file.
#include "platform/PropertyBag.h"

#include <algorithm>

#include "platform/ComError.h"
#include "platform/FileText.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"

namespace platform {

// ---- MemoryPropertyBag ----

const Variant* MemoryPropertyBag::find(const std::u16string& key) const {
  // The pointer refers into values_ and holds only until a write of a new key, which may move the
  // elements.
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &values_[it->second];
}

Variant MemoryPropertyBag::read(const std::u16string& key, const Variant& defaultValue) {
  const Variant* v = find(key);
  return v ? *v : defaultValue;
}

void MemoryPropertyBag::write(const std::u16string& key, const Variant& value,
                              const Variant& defaultValue) {
  // keys_ and values_ run in parallel and index_ holds the shared position. A new key gets the
  // current size, the slot filled just below; a known key keeps its place and changes only its
  // value.
  auto [it, added] = index_.try_emplace(key, values_.size());
  if (added) {
    keys_.push_back(key);
    values_.push_back(value);
  } else {
    values_[it->second] = value;
  }
}

// ---- FilePropertyBag ----

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
// The one rule for both reading and writing, so that every key read can be written again.
bool IsKeyCharacter(char16_t c) { return c >= 0x20 && c != 0x7F && !IsBlank(c) && c != u'='; }

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsValidKey(const std::u16string& key) {
  // The round trip through UTF-8 refuses a key that would not read back equal from the file.
  if (key.empty() || key[0] == u'#' || key[0] == kByteOrderMark || FromUtf8(ToUtf8(key)) != key)
    return false;
  return std::all_of(key.begin(), key.end(), IsKeyCharacter);
}

// Reads the lines of a file into a bag, noting each key's line; a fault raises a description
// without the file's name.
class Loader {
 public:
  Loader(MemoryPropertyBag& bag, std::unordered_map<std::u16string, int>& lines)
      : bag_(bag), lines_(lines) {}

  void line(std::string_view utf8) {
    // Counted before any return, so blank and comment lines keep the numbers in step with the
    // file.
    ++number_;
    // Accepts files with CR LF line ends, as the caller splits at LF only.
    if (!utf8.empty() && utf8.back() == '\r') utf8.remove_suffix(1);
    if (FirstInvalidUtf8Line(utf8) != 0) fail(u"not valid UTF-8");
    std::u16string text = FromUtf8(utf8);
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos == text.size() || text[pos] == u'#') return;
    size_t keyEnd = pos;
    while (keyEnd < text.size() && IsKeyCharacter(text[keyEnd])) ++keyEnd;
    std::u16string key = text.substr(pos, keyEnd - pos);
    pos = keyEnd;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    // In "a b = 1" the key ends at the blank and the next character is "b", not "=", so the line
    // is refused. A line starting with "=" or a control character leaves the key empty.
    if (key.empty() || pos == text.size() || text[pos] != u'=') fail(u"expected key = value");
    // load() removes one mark at the start of the file, so this one is a second mark or stands on
    // a later line.
    if (key[0] == kByteOrderMark) fail(u"a key cannot begin with U+FEFF");
    if (bag_.has(key)) fail(u"the key " + key + u" appears a second time");
    Variant value;
    try {
      value = ParseLiteral(text, pos + 1);
    } catch (const ComError& e) {
      // Keeps the description of the literal's fault but raises it as a file format failure with
      // the line number.
      fail(e.description());
    }
    bag_.write(key, value, Variant());
    lines_[key] = number_;
  }

 private:
  [[noreturn]] void fail(const std::u16string& what) const {
    throw ComError(err::kBadFileFormat,
                   u"line " + FromUtf8(std::to_string(number_)) + u": " + what);
  }

  MemoryPropertyBag& bag_;
  std::unordered_map<std::u16string, int>& lines_;
  int number_ = 0;
};

}  // namespace

void FilePropertyBag::load() {
  std::string content = ReadFileBytes(path_);
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);  // a byte-order mark
  // Parsing fills local objects, so a fault on any line leaves the bag and lines_ as they were.
  MemoryPropertyBag loaded;
  std::unordered_map<std::u16string, int> lines;
  Loader loader(loaded, lines);
  try {
    for (size_t begin = 0; begin < content.size();) {
      // A last line without a newline ends at the content's size. For "a = 1\nb = 2", 11 bytes,
      // the lines are 0 to 5 and 6 to 11, then begin is 12 and the loop stops. A final newline
      // adds no empty line.
      size_t end = std::min(content.find('\n', begin), content.size());
      loader.line(std::string_view(content).substr(begin, end - begin));
      begin = end + 1;
    }
  } catch (const ComError& e) {
    // Adds the file's name, which Loader does not know. ReadFileBytes() stays outside the try
    // because its failures name the file already.
    throw ComError(e.number(), path_.u16string() + u", " + e.description());
  }
  // The cast assigns only the base part, replacing earlier properties and leaving path_ alone.
  static_cast<MemoryPropertyBag&>(*this) = std::move(loaded);
  lines_ = std::move(lines);
}

ComError FilePropertyBag::valueFailure(const std::u16string& key, const ComError& e) const {
  auto line = lines_.find(key);
  // A key that did not come from the file has no line to name, so the failure passes through
  // unchanged.
  if (line == lines_.end()) return e;
  return ComError(err::kBadFileFormat, path_.u16string() + u", line " +
                                           FromUtf8(std::to_string(line->second)) + u": " + key +
                                           u": " + e.description());
}

void FilePropertyBag::write(const std::u16string& key, const Variant& value,
                            const Variant& defaultValue) {
  // Both checks come before the store, so a refused key or value leaves the bag unchanged.
  if (!IsValidKey(key)) {
    throw ComError(err::kInvalidCall, u"A property bag file cannot hold the key \"" + key + u"\"");
  }
  FormatLiteral(value);  // fails now for a value that the file could not hold
  MemoryPropertyBag::write(key, value, defaultValue);
}

void FilePropertyBag::save() const {
  // The whole text is built before the file is touched, so a value that fails to format leaves the
  // old file. Comments and blank lines from a loaded file are not written back.
  std::string content;
  for (const std::u16string& key : keys()) {
    // find() cannot return null here, since each key in keys() has its entry in index_.
    content += ToUtf8(key) + " = " + ToUtf8(FormatLiteral(*find(key))) + "\n";
  }
  WriteFileReplacing(path_, content);
}

}  // namespace platform
