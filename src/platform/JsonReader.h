// One way of reading JSON for every reader of the system: one pass, no tree of the whole document.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/ComError.h"

namespace platform {

// Where a reader stands: the JSON path of the value ("$.branches[0].name") and the line and
// column (from 1) of the character that the fault concerns.
struct JsonPlace {
  std::string path;
  size_t line = 1, column = 1;
};

// Reads a JSON text in one pass and hands each value to the derived reader either whole (a
// small tree of that value only) or piece by piece (a container's members and elements one at a
// time), so that a large document is never held whole. On the way it refuses what no reader of
// the system accepts: nesting deeper than a limit, a key appearing twice in one object (the
// parser would keep only one), a number that does not fit a double, and every syntax fault. Each
// becomes the derived reader's failure() with the place.
class JsonReader {
 public:
  using Json = nlohmann::ordered_json;

  explicit JsonReader(size_t maxDepth) : maxDepth_(maxDepth) {}
  virtual ~JsonReader() = default;

  // Reads the whole text; throws the ComError that failure() makes, or one that the derived
  // reader throws from take(), value(), enter() or leave().
  void read(std::string_view text);

  // How the derived reader takes the value that begins.
  enum class Take { Whole, Inside, Skip };

 protected:
  // Called as each value begins: the document itself and the members and elements of every
  // container taken Inside; path() names the value. Whole: value() receives it complete. Inside:
  // a container's contents come one by one between enter() and leave(), a scalar as value().
  // Skip: the value is checked and dropped. In enter() and leave(), path() and key() name the
  // container.
  virtual Take take() = 0;
  virtual void value(Json value) = 0;
  virtual void enter(bool array) {}
  virtual void leave() {}

  // The failure for a fault of the text at a place: `syntax` for a fault found by the parser
  // (its place is the line and column), otherwise a fault of a value (its place is the path).
  virtual ComError failure(const JsonPlace& place, bool syntax, const std::string& what) const = 0;

  // The JSON path of the value being read: "$", "$.leaves", "$.leaves[3]".
  std::string path() const;
  // The key of the member being read, in the innermost object; empty in an array.
  const std::string& key() const;

 private:
  class Events;  // the parser's event interface (nlohmann::json::sax_parse)
  class Chars;   // the text's characters, counting lines and columns as the parser reads them

  struct Frame {
    bool array = false;
    Take how = Take::Inside;  // how the container is read
    size_t index = 0;         // elements begun so far (arrays)
    std::string key;          // the latest key (objects)
    std::unordered_set<std::string> keys;
  };

  // The parser's events, in order.
  void onScalar(Json value);
  void onBegin(bool array);
  void onKey(std::string name);
  void onEnd();
  void onParseError(const nlohmann::json::exception& e) const;
  void count(char c);  // a character the parser has read
  // How the value that begins is read; counts it as an element of the array it is in.
  Take next();
  [[noreturn]] void fail(bool syntax, size_t line, size_t column, const std::string& what) const;

  size_t maxDepth_;
  std::vector<Frame> frames_;
  Json whole_;                // the value taken whole, while it is being read
  std::vector<Json*> built_;  // its open containers
  // The line and column of the last character read, and where the latest string began.
  size_t line_ = 1, column_ = 0;
  size_t stringLine_ = 1, stringColumn_ = 1;
  bool inString_ = false, escaped_ = false;
};

}  // namespace platform
