// Tests of the one-pass JSON reader: what reaches the reader, and every fault with its place.
#include <gtest/gtest.h>

#include <string>

#include "platform/FailsWith.h"
#include "platform/JsonReader.h"

namespace platform {
namespace {

// Reads "$" and "$.list" piece by piece, skips "$.skip" and takes every other value whole;
// records what it receives, one "path=value" or "path{" / "path}" entry each.
class RecordingReader : public JsonReader {
 public:
  // The limit of 4 counts containers with the root as the first. In $.n.m.k[0] the inner array is
  // the fifth, so that row fails there.
  RecordingReader() : JsonReader(4) {}
  std::string log;

 protected:
  // The path already names the value about to be read. Inside leads to enter, the children and
  // leave; Whole leads to a single value call; Skip leads to no call.
  Take take() override {
    std::string p = path();
    if (p == "$" || p == "$.list") return Take::Inside;
    return p == "$.skip" ? Take::Skip : Take::Whole;
  }
  void value(Json v) override { log += path() + "=" + v.dump() + " "; }
  void enter(bool array) override { log += path() + (array ? "[ " : "{ "); }
  // Nothing tells here whether an array or an object ends, so both are logged with a closing
  // brace.
  void leave() override { log += path() + "} "; }
  // Only a fault that is not one of syntax gets its path in the text. The overflow rows show none,
  // so they arrive as syntax faults.
  ComError failure(const JsonPlace& place, bool syntax, const std::string& what) const override {
    std::string where = syntax ? "" : place.path + " ";
    return ComError(err::kBadFileFormat, FromUtf8(where + std::to_string(place.line) + ":" +
                                                  std::to_string(place.column) + " " + what));
  }
};

TEST(JsonReader, ContainersTakenInsideArriveValueByValue) {
  RecordingReader r;
  r.read(R"({"list": [1, {"a": [true, null]}, "x"], "skip": {"b": [1]}, "n": -1.5})");
  EXPECT_EQ(r.log,
            "${ $.list[ $.list[0]=1 $.list[1]={\"a\":[true,null]} $.list[2]=\"x\" $.list} "
            "$.n=-1.5 $} ");
}

TEST(JsonReader, EveryFaultIsAFailureWithItsPlace) {
  struct Case {
    std::string json, description;
  };
  const Case cases[] = {
      {"",
       "1:1 syntax error while parsing value - unexpected end of input; expected '[', '{', "
       "or a literal"},
      {"{\"list\": [1,]}",
       "1:13 syntax error while parsing value - unexpected ']'; expected "
       "'[', '{', or a literal"},
      {"{\"n\": 1} 2",
       "1:10 syntax error while parsing value - unexpected number literal; "
       "expected end of input"},
      {"{\"n\": 1e999}", "1:12 number overflow parsing '1e999'"},
      {"{\"list\": [-1e400]}", "1:17 number overflow parsing '-1e400'"},
      {"{\"a\": 1,\n \"b\": 2, \"\\u0061\": 3}", "$.a 2:10 duplicate key \"a\""},
      {"{\"n\": {\"m\": {\"k\": [[1]]}}}", "$.n.m.k[0] 1:20 nesting deeper than 4 levels"},
      {"[\"\xFF\"]",
       "1:3 syntax error while parsing value - invalid string: ill-formed UTF-8 "
       "byte; last read: '\"\xFF'"},
  };
  for (const Case& c : cases) {
    RecordingReader r;
    EXPECT_TRUE(
        testing::FailsWith([&] { r.read(c.json); }, err::kBadFileFormat, FromUtf8(c.description)))
        << c.json;
  }
}

}  // namespace
}  // namespace platform
