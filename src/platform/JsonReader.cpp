// This file implements the one-pass JSON reader shared by the system's JSON files.
#include "platform/JsonReader.h"

#include <cstdio>
#include <iterator>

namespace platform {

// The text as the parser reads it, one character at a time, keeping the reader's place.
class JsonReader::Chars {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  Chars(const char* at, JsonReader* reader) : at_(at), reader_(reader) {}
  const char& operator*() const { return *at_; }
  // Counts each character at the moment the parser steps past it, so line_ and column_ describe
  // the last character consumed. Copies share the same reader, and the old copy that the postfix
  // form returns is not advanced, so no character counts twice.
  Chars& operator++() {
    reader_->count(*at_++);
    return *this;
  }
  Chars operator++(int) {
    Chars before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Chars& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  JsonReader* reader_;
};

// Hands the parser's events to the reader.
class JsonReader::Events {
 public:
  explicit Events(JsonReader& reader) : r_(reader) {}
  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(int64_t v) { return scalar(v); }
  bool number_unsigned(uint64_t v) { return scalar(v); }
  bool number_float(double v, const std::string&) { return scalar(v); }
  bool string(std::string& v) { return scalar(std::move(v)); }
  bool binary(Json::binary_t&) { return true; }  // JSON text has none
  bool start_object(size_t) { return r_.onBegin(false), true; }
  bool key(std::string& name) { return r_.onKey(std::move(name)), true; }
  bool end_object() { return r_.onEnd(), true; }
  bool start_array(size_t) { return r_.onBegin(true), true; }
  bool end_array() { return r_.onEnd(), true; }
  // onParseError() leaves by an exception, so the false is never reached and only satisfies the
  // interface.
  bool parse_error(size_t, const std::string&, const nlohmann::json::exception& e) {
    r_.onParseError(e);
    return false;
  }

 private:
  // The handlers return nothing, so the comma supplies the true that tells the parser to go on. A
  // fault stops the parse by an exception instead, which is why read() ignores the parser's
  // result.
  bool scalar(Json v) { return r_.onScalar(std::move(v)), true; }
  JsonReader& r_;
};

void JsonReader::read(std::string_view text) {
  Events events(*this);
  Json::sax_parse(Chars(text.data(), this), Chars(text.data() + text.size(), this), &events);
}

// An index counts elements begun, hence the minus one: an object at key "branches", an array at
// index 1 and an object at key "name" give "$.branches[0].name". A container with nothing begun
// adds nothing. The test is on keys and not on key, because "" is a valid JSON key.
std::string JsonReader::path() const {
  std::string out = "$";
  for (const Frame& f : frames_) {
    if (f.array && f.index > 0) out += "[" + std::to_string(f.index - 1) + "]";
    if (!f.array && !f.keys.empty()) out += "." + f.key;
  }
  return out;
}

const std::string& JsonReader::key() const {
  static const std::string none;
  return frames_.empty() || frames_.back().array ? none : frames_.back().key;
}

// A newline sets the column to 0 so that the next character stands in column 1.
void JsonReader::count(char c) {
  if (c == '\n') {
    ++line_;
    column_ = 0;
  } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
    ++column_;  // a column is a character, not a byte of one
  }
  if (inString_) {
    // Uses escaped_ as the previous character left it, so the order of these two lines matters.
    // After a backslash a quote does not end the string; after two it does, since the second
    // clears the flag.
    inString_ = escaped_ || c != '"';
    escaped_ = !escaped_ && c == '\\';
  } else if (c == '"') {
    inString_ = true;
    // Kept because onKey() runs when the closing quote has been read, too late to learn the start
    // from column_.
    stringLine_ = line_;
    stringColumn_ = column_;
  }
}

// Must run once for each value, also a skipped one, or later array indexes in path() would be
// wrong. Only a container read Inside asks take(); everything below a Whole or Skip container
// inherits its mode.
JsonReader::Take JsonReader::next() {
  if (frames_.empty()) return take();
  Frame& parent = frames_.back();
  if (parent.array) ++parent.index;
  return parent.how == Take::Inside ? take() : parent.how;
}

void JsonReader::onScalar(Json v) {
  Take how = next();
  if (how == Take::Skip) return;
  // An open container in built_ means that this scalar belongs to a tree taken whole, so value()
  // waits for the end of that tree.
  if (!built_.empty()) {
    Json& parent = *built_.back();
    if (parent.is_array()) {
      parent.get_ref<Json::array_t&>().push_back(std::move(v));
    } else {  // keys are unique, so the member is added without a search
      parent.get_ref<Json::object_t&>().emplace_back(frames_.back().key, std::move(v));
    }
    return;
  }
  value(std::move(v));
}

void JsonReader::onBegin(bool array) {
  Take how = next();
  // Comes after next() so that the path names the refused container. With a limit of 2, "[[1]]"
  // passes and a third open bracket fails.
  if (frames_.size() >= maxDepth_) {
    fail(false, line_, column_, "nesting deeper than " + std::to_string(maxDepth_) + " levels");
  }
  Json container = array ? Json::array() : Json::object();
  if (how == Take::Whole && built_.empty()) {
    whole_ = std::move(container);
    built_.push_back(&whole_);
  } else if (how == Take::Whole) {
    Json& parent = *built_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(container));
      // Growing the array may move its earlier elements, but no pointer in built_ refers to them:
      // a child is popped in onEnd() before its parent receives another.
      built_.push_back(&elements.back());
    } else {
      auto& members = parent.get_ref<Json::object_t&>();
      members.emplace_back(frames_.back().key, std::move(container));
      built_.push_back(&members.back().second);
    }
  }
  // Called before the frame is pushed, so that path() and key() still name the container itself.
  if (how == Take::Inside) enter(array);
  frames_.push_back(Frame{array, how, 0, {}, {}});
}

void JsonReader::onKey(std::string name) {
  Frame& f = frames_.back();
  // Runs in every mode, also Skip, and is what lets the tree be built without searching for a key.
  if (!f.keys.insert(name).second) {
    // Stored before failing so that the path ends in the repeated key: {"a":1,"a":2} fails at
    // "$.a", column 8.
    f.key = std::move(name);
    fail(false, stringLine_, stringColumn_, "duplicate key \"" + f.key + "\"");
  }
  f.key = std::move(name);
}

void JsonReader::onEnd() {
  Take how = frames_.back().how;
  // The frame goes first so that leave() and value() see the container's own path. Only the
  // outermost container of a whole tree empties built_ and delivers it.
  frames_.pop_back();
  if (how == Take::Inside) leave();
  if (how != Take::Whole) return;
  built_.pop_back();
  if (built_.empty()) value(std::move(whole_));
}

void JsonReader::onParseError(const nlohmann::json::exception& e) const {
  std::string message = e.what();
  size_t text = message.find("] ");
  text = text == std::string::npos ? 0 : text + 2;
  size_t at = message.find(" at line ", text);
  size_t line = 0, column = 0;
  int consumed = 0;
  // sscanf does not count %n in its result, so consumed > 0 is what proves that the colon after
  // the column matched too. The rest of the message is then the bare reason.
  if (at != std::string::npos &&
      std::sscanf(message.c_str() + at, " at line %zu, column %zu: %n", &line, &column,
                  &consumed) == 2 &&
      consumed > 0) {
    fail(true, line, column, message.substr(at + static_cast<size_t>(consumed)));
  }
  // A fault without a place of its own, such as a number too large for a double.
  fail(true, line_, column_, message.substr(text));
}

// Takes the path from frames_ as they stand now, so callers must update them first.
void JsonReader::fail(bool syntax, size_t line, size_t column, const std::string& what) const {
  throw failure(JsonPlace{path(), line, column}, syntax, what);
}

}  // namespace platform
