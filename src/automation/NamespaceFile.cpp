// This file implements the reading of namespace files into in-memory namespaces.
#include "automation/NamespaceFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <span>

#include "automation/FileNamespace.h"
#include "automation/OPCServer.h"
#include "platform/ComError.h"
#include "platform/JsonReader.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using json = platform::JsonReader::Json;
using platform::Variant;
using platform::VarType;

// 256u << 20 is 268435456 bytes. LoadNamespaceFile compares the file's size with it before
// allocating the buffer for the text.
constexpr uintmax_t kMaxFileSize = 256u << 20;
// The bit that marks an array in an item's "type". value() clears it to get the element type, so
// 0x2003 gives 3.
constexpr int32_t kArrayFlag = 0x2000;
constexpr int32_t kMaxLyingCount = 65536;
// Limits lower bounds in both directions. With at most 2^30, the index lower + i in value() stays
// within int32_t for arrays of up to 2^30 elements.
constexpr int64_t kMaxLowerBound = 1 << 30;

// The operations that "faults" may name at the top level of the document. faults() refuses any
// operation outside the list it is given, so a new operation must be added here before a file can
// make it fail.
constexpr std::array kServerOperations{Operation::Connect,       Operation::ServerState,
                                       Operation::CreateBrowser, Operation::GetItemProperties,
                                       Operation::Disconnect,    Operation::Organization,
                                       Operation::AccessRights,  Operation::ShowBranches,
                                       Operation::ShowLeafs,     Operation::Count,
                                       Operation::Names,         Operation::MoveDown,
                                       Operation::MoveUp,        Operation::GetItemID,
                                       Operation::GetAccessPaths};
// The operations that a branch's "faults" may name; each of them is also allowed for the whole
// server.
constexpr std::array kBranchOperations{Operation::ShowBranches, Operation::ShowLeafs,
                                       Operation::Count,        Operation::Names,
                                       Operation::MoveDown,     Operation::MoveUp};
// The operations that an item's "faults" may name.
constexpr std::array kLeafOperations{Operation::GetItemID, Operation::GetItemProperties,
                                     Operation::GetAccessPaths};

std::string Place(size_t line, size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Days since 1899-12-30 with the time as fraction, from "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS".
std::optional<double> ParseDate(std::string_view s) {
  // Only these two lengths pass, which keeps every fixed index used below inside the text.
  if (s.size() != 10 && s.size() != 19) return std::nullopt;
  // Reads exactly len digits. A sign, a blank or any other character gives nullopt, which is
  // stricter than a general number parser would be.
  auto number = [&](size_t pos, size_t len) -> std::optional<int> {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  auto y = number(0, 4), mo = number(5, 2), d = number(8, 2);
  // A date without a time counts as midnight and then goes through the same checks as one with a
  // time.
  std::optional<int> h = 0, mi = 0, sec = 0;
  if (s.size() == 19) {
    if ((s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':') return std::nullopt;
    h = number(11, 2), mi = number(14, 2), sec = number(17, 2);
  }
  // Every optional is tested here, before the lines below dereference it.
  if (s[4] != '-' || s[7] != '-' || !y || !mo || !d || !h || !mi || !sec) return std::nullopt;
  using namespace std::chrono;
  year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // ok() refuses days the calendar lacks, such as 2023-02-29. Hour 24 and second 60 are refused
  // too.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *sec > 59) return std::nullopt;
  double days = (sys_days(ymd) - sys_days(year{1899} / December / 30)).count();
  double fraction = (*h * 3600 + *mi * 60 + *sec) / 86400.0;
  // Before the base date the time is subtracted, so the fraction still counts forward within its
  // day: 1899-12-29T12:00:00 has days = -1 and fraction = 0.5 and gives -1.5, while
  // 1900-01-01T12:00:00 gives 2.5.
  return days >= 0 ? days + fraction : days - fraction;
}

// The array element type a value of the canonical type is stored as.
VarType ElementVarType(int32_t element) {
  // Must agree with scalar(), which makes the values put into such an array. Type 14 is stored as
  // Double because scalar() makes a Double for it. Types not listed, such as 10, go into an array
  // of Variants, the only kind in which value() accepts null elements.
  switch (element) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<VarType>(element);
    case 14:
      return VarType::Double;
    default:
      return VarType::Variant;
  }
}

// Reads one namespace text in one pass: the document, its branches and the lists of branches
// and leaves piece by piece, every other value (an item, a branch's attribute) whole. Every
// fault names the source and the place.
class Reader : public platform::JsonReader {
 public:
  explicit Reader(std::u16string_view source) : JsonReader(kMaxJsonDepth), source_(source) {}

  // Branch 0, the root, must exist before parsing starts, because enter() ties the document to it.
  // The IDs are completed only after the whole text is read. The contents are then moved out, so
  // one Reader serves one text.
  std::shared_ptr<const Namespace> read(std::string_view text) {
    c_.branches.emplace_back();
    JsonReader::read(text);
    prefixItemIDs();
    return std::make_shared<FileNamespace>(std::move(c_));
  }

 protected:
  // Chooses between walking into the next value and receiving it whole. The document, a list of
  // branches and each branch are walked; each leaf and each attribute comes whole to value().
  // Unknown keys are refused here, before their value is looked at. "comment" is accepted, and
  // value() then ignores it.
  Take take() override {
    if (open_.empty() || open_.back().kind == Kind::Branches) return Take::Inside;
    if (open_.back().kind == Kind::Leaves) return Take::Whole;
    bool root = open_.back().kind == Kind::Document;
    const std::string& k = key();
    if (root ? !OneOf(k, {"organization", "states", "faults", "count", "branches", "leaves",
                          "comment"})
             : !OneOf(k, {"name", "listedAs", "faults", "count", "branches", "leaves", "comment"}))
      fail(path(), "unknown key");
    return k == "branches" || k == "leaves" ? Take::Inside : Take::Whole;
  }

  // Pushes one entry for each container that is walked into; leave() pops it. The entry on top
  // tells take() and value() what the next piece is and which branch it belongs to.
  void enter(bool array) override {
    if (open_.empty()) {
      if (array) fail("$", "expected an object");
      open_.push_back({Kind::Document, 0});
      return;
    }
    const Open& parent = open_.back();
    if (parent.kind == Kind::Branches) {
      if (array) fail(path(), "expected an object");
      // The size before growing is the index of the branch added two lines below: with only the
      // root present, its first child gets index 1.
      auto index = static_cast<uint32_t>(c_.branches.size());
      c_.branches[parent.branch].branches.push_back(index);
      c_.branches.emplace_back();
      open_.push_back({Kind::Branch, index});
      return;
    }
    // Within a document or branch, take() walks only into "branches" and "leaves", so an object
    // arriving here stands where a list belongs.
    if (!array) fail(path(), "expected an array");
    // The list takes over its parent's branch index, so the leaves and child branches found in it
    // are attached to that branch.
    open_.push_back({key() == "branches" ? Kind::Branches : Kind::Leaves, parent.branch});
  }

  void leave() override {
    // A copy, because pop_back() destroys the entry while its kind and its named mark are still
    // needed.
    Open o = open_.back();
    open_.pop_back();
    // These checks wait for the closing brace because keys may come in any order: "name" may
    // follow the contents, and "organization" may follow "branches".
    if (o.kind == Kind::Branch && !o.named) fail(path(), "missing \"name\"");
    if (o.kind == Kind::Document && c_.organization == OPCFlat && !c_.branches[0].branches.empty())
      fail("$.branches", "a flat namespace has no branches");
  }

  // Receives the values that take() asked for whole, and also refuses plain values standing where
  // a container is expected, such as a number in place of a branch or of the list "leaves".
  void value(Json v) override {
    if (open_.empty()) fail("$", "expected an object");
    Open& o = open_.back();
    std::string p = path();
    if (o.kind == Kind::Leaves) {
      // The size before the push is the index of the item added next. item() appends to namedByID_
      // in the same order, which keeps the two lists parallel.
      c_.branches[o.branch].leaves.push_back(static_cast<uint32_t>(c_.items.size()));
      c_.items.push_back(item(v, p));
      return;
    }
    if (o.kind == Kind::Branches) fail(p, "expected an object");
    const std::string& k = key();
    Branch& b = c_.branches[o.branch].attributes;
    if (k == "branches" || k == "leaves") fail(p, "expected an array");
    if (k == "organization") c_.organization = organization(v, p);
    if (k == "states") c_.behaviour.states = states(v, p);
    // The same key goes to two places: at the top level to the behaviour of the whole server, in a
    // branch to that branch's attributes. Each has its own list of allowed operations.
    if (k == "faults" && o.kind == Kind::Document)
      c_.behaviour.faults = faults(v, p, kServerOperations);
    if (k == "faults" && o.kind == Kind::Branch) b.faults = faults(v, p, kBranchOperations);
    if (k == "count") b.count = int32(v, p);
    if (k == "listedAs") b.listedAs = generic(v, p, true);
    if (k == "name") {
      b.name = nonEmptyName(v, p);
      o.named = true;
    }
  }

  // Used for faults that are located by line and column; faults in the content go through fail()
  // with a JSON path instead. Both end in the overload below, so both name the source first.
  platform::ComError failure(const platform::JsonPlace& place, bool,
                             const std::string& what) const override {
    return failure(Place(place.line, place.column) + ": " + what);
  }

 private:
  enum class Kind { Document, Branch, Branches, Leaves };
  // A container being read piece by piece, and the branch it belongs to.
  struct Open {
    Kind kind;
    uint32_t branch;
    // Set by value() once a valid "name" was read, and tested by leave() for branches only.
    bool named = false;
  };

  static bool OneOf(const std::string& key, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  platform::ComError failure(const std::string& placeAndFault) const {
    return platform::ComError::FromHResult(platform::hr::kFail,
                                           source_ + u": " + platform::FromUtf8(placeAndFault));
  }
  // Since it never returns, functions such as organization() and date() can end in a call to it
  // without a return statement.
  [[noreturn]] void fail(const std::string& path, const std::string& fault) const {
    throw failure(path + ": " + fault);
  }

  // An item without an "id" is known by its branches' names and its own, joined by ".": known
  // only now, since a branch's name may follow its contents.
  void prefixItemIDs() {
    // Walks the tree with its own stack instead of recursion, starting at the root with an empty
    // prefix. A leaf "x" in branch "B" of branch "A" gets "A.B.x"; a leaf "x" at the root gets
    // just "x".
    std::vector<std::pair<uint32_t, std::u16string>> stack{{0, u""}};
    while (!stack.empty()) {
      // The entry is moved out before pop_back(), so the prefix stays valid while children are
      // pushed onto the same stack.
      auto [b, prefix] = std::move(stack.back());
      stack.pop_back();
      const FileNamespace::BranchNode& node = c_.branches[b];
      for (uint32_t leaf : node.leaves)
        if (!namedByID_[leaf]) c_.items[leaf].itemID = prefix + c_.items[leaf].name;
      for (uint32_t child : node.branches)
        stack.emplace_back(child, prefix + c_.branches[child].attributes.name + u".");
    }
  }

  Item item(const json& j, const std::string& path) {
    expectObject(j, path);
    checkKeys(j, path,
              {"name", "id", "type", "rights", "value", "accessPaths", "faults", "listedAs",
               "properties", "valuesLowerBound", "valuesCount", "comment"});
    Item it;
    it.name = name(j, path);
    auto* id = member(j, "id");
    if (id) it.itemID = text(*id, path + ".id");
    // Exactly one entry per item, recorded whether or not the "id" is an empty text: an ID that is
    // given is kept as it is, and prefixItemIDs() leaves it alone.
    namedByID_.push_back(id != nullptr);
    if (auto* t = member(j, "type"))
      it.dataType = static_cast<int32_t>(integer(*t, path + ".type", 0, 0xFFFF));
    if (auto* r = member(j, "rights")) it.accessRights = int32(*r, path + ".rights");
    // The value is read according to dataType, so "type" must be handled first. The members are
    // looked up by key, so their order in the file does not matter.
    if (auto* v = member(j, "value")) it.value = value(*v, it.dataType, path + ".value");
    if (auto* a = member(j, "accessPaths")) it.accessPaths = texts(*a, path + ".accessPaths");
    if (auto* f = member(j, "faults")) it.faults = faults(*f, path + ".faults", kLeafOperations);
    if (auto* l = member(j, "listedAs")) it.listedAs = generic(*l, path + ".listedAs", true);
    if (auto* p = member(j, "properties")) it.properties = properties(*p, path + ".properties");
    if (auto* b = member(j, "valuesLowerBound"))
      it.valuesLowerBound = static_cast<int32_t>(
          integer(*b, path + ".valuesLowerBound", -kMaxLowerBound, kMaxLowerBound));
    if (auto* n = member(j, "valuesCount"))
      it.valuesCount = static_cast<int32_t>(integer(*n, path + ".valuesCount", 0, kMaxLyingCount));
    return it;
  }

  // --- Attributes ---

  int32_t organization(const json& j, const std::string& path) const {
    if (j == "flat") return OPCFlat;
    if (j == "hierarchical") return OPCHierarchical;
    // Any Int32 is accepted, not just the two named kinds, so a file can describe a server that
    // reports an unusual number.
    if (j.is_number_integer()) return int32(j, path);
    fail(path, "expected \"flat\", \"hierarchical\" or a number");
  }

  // An entry can be a number (a state), a text (a fault's status) or an object with either of them
  // and an optional "times". A plain number is always read as a state, so a fault given as a
  // number needs the form {"fault": n}.
  std::vector<StateRun> states(const json& j, const std::string& path) const {
    expectArray(j, path);
    if (j.empty()) fail(path, "expected at least one state");
    std::vector<StateRun> runs;
    for (size_t i = 0; i < j.size(); ++i) {
      const json& e = j[i];
      std::string p = indexed(path, i);
      StateRun run;
      if (e.is_object()) {
        checkKeys(e, p, {"state", "fault", "times"});
        auto* s = member(e, "state");
        auto* f = member(e, "fault");
        // The comparison is true when both members are missing and when both are present, so
        // exactly one must be given.
        if ((s == nullptr) == (f == nullptr)) fail(p, "expected either \"state\" or \"fault\"");
        if (s) run.state = int32(*s, p + ".state");
        if (f) run.fault = fault(*f, p + ".fault");
        if (auto* t = member(e, "times"))
          run.times = static_cast<uint64_t>(integer(*t, p + ".times", 1, int64_t{1} << 53));
      } else if (e.is_string()) {
        run.fault = fault(e, p);
      } else {
        run.state = int32(e, p);
      }
      runs.push_back(std::move(run));
    }
    return runs;
  }

  template <size_t N>
  Faults faults(const json& j, const std::string& path,
                const std::array<Operation, N>& allowed) const {
    expectObject(j, path);
    Faults result;
    for (const auto& [key, value] : j.items()) {
      // The name is tested twice: first that it is an operation at all, then that it may fail at
      // this place. The two cases get different messages.
      std::optional<Operation> op = OperationByName(key);
      if (!op) fail(path + "." + key, "unknown operation");
      if (std::find(allowed.begin(), allowed.end(), *op) == allowed.end())
        fail(path + "." + key, "this operation cannot fail here");
      result[*op] = fault(value, path + "." + key);
    }
    return result;
  }

  Fault fault(const json& j, const std::string& path) const {
    // The short form gives only the status and leaves the description empty.
    if (!j.is_object()) return Fault{status(j, path), {}};
    checkKeys(j, path, {"hresult", "description"});
    auto* h = member(j, "hresult");
    if (!h) fail(path, "missing \"hresult\"");
    Fault f{status(*h, path + ".hresult"), {}};
    if (auto* d = member(j, "description")) f.description = text(*d, path + ".description");
    return f;
  }

  // A status as hex text ("0x80004005") or as a number.
  int32_t status(const json& j, const std::string& path) const {
    int64_t value = 0;
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      uint32_t u = 0;
      // At most ten characters, that is the prefix and up to eight digits, so the number fits into
      // uint32_t.
      bool hex = s.size() > 2 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
      // from_chars does not accept the "0x" prefix, so reading starts after it. Text without the
      // prefix gets an error result by hand and fails in the same check below, as does "0x12G",
      // where reading stops before the end.
      auto [end, ec] = hex ? std::from_chars(s.data() + 2, s.data() + s.size(), u, 16)
                           : std::from_chars_result{s.data(), std::errc::invalid_argument};
      if (ec != std::errc() || end != s.data() + s.size())
        fail(path, "expected a status such as \"0x80004005\"");
      value = u;
    } else if (j.is_number_integer()) {
      // The range covers both the signed and the unsigned way to write 32 bits: -2147467259 and
      // 2147500037 both end up as the status 0x80004005.
      value = integer(j, path, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<uint32_t>::max());
    } else {
      fail(path, "expected a status such as \"0x80004005\"");
    }
    if (value == 0) fail(path, "a status of 0 is no failure");
    // The detour through uint32_t keeps the low 32 bits, so 2147500037 becomes -2147467259 and a
    // negative number comes out unchanged.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }

  std::vector<std::pair<int32_t, Variant>> properties(const json& j,
                                                      const std::string& path) const {
    expectObject(j, path);
    std::vector<std::pair<int32_t, Variant>> result;
    for (const auto& [key, value] : j.items()) {
      int32_t id = 0;
      // The whole key must be the number. Text such as "12a" stops early and is refused, as are an
      // empty key and a number outside Int32.
      auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
      if (key.empty() || ec != std::errc() || end != key.data() + key.size())
        fail(path + "." + key, "expected a property ID as decimal text");
      result.emplace_back(id, generic(value, path + "." + key, true));
    }
    return result;
  }

  // --- Values ---

  // A value of the canonical type: a scalar, an array, or {"lower": n, "elements": [...]}.
  Variant value(const json& j, int32_t dataType, const std::string& path) const {
    // Only the element type is taken from the type. Whether a scalar or an array results depends
    // on the form of the JSON value.
    int32_t element = dataType & ~kArrayFlag;
    const json* elements = &j;
    int32_t lower = 0;
    if (j.is_object()) {
      checkKeys(j, path, {"lower", "elements"});
      if (auto* l = member(j, "lower"))
        lower = static_cast<int32_t>(integer(*l, path + ".lower", -kMaxLowerBound, kMaxLowerBound));
      elements = member(j, "elements");
      if (!elements) fail(path, "missing \"elements\"");
      expectArray(*elements, path + ".elements");
    } else if (!j.is_array()) {
      return scalar(j, element, path);
    }
    // Faults in elements must name the place where they stand in the file, which is one level
    // deeper in the object form.
    std::string elementsPath = j.is_object() ? path + ".elements" : path;
    VarType stored = ElementVarType(element);
    platform::SafeArray array(stored,
                              {platform::Bound{lower, static_cast<int32_t>(elements->size())}});
    for (size_t i = 0; i < elements->size(); ++i) {
      std::string p = indexed(elementsPath, i);
      const json& e = (*elements)[i];
      if (e.is_structured()) fail(p, "nested arrays are not supported");
      // A typed array has no way to hold Null, so null is accepted only where the elements are
      // Variants. Without this check scalar() would turn it into Null for any type.
      if (e.is_null() && stored != VarType::Variant)
        fail(p, "expected a value of type " + std::to_string(element));
      Variant v = scalar(e, element, p);
      try {
        // Indexes count from the lower bound: with "lower" 1 the third element, i = 2, is stored
        // at index 3.
        array.set(lower + static_cast<int32_t>(i), std::move(v));
      } catch (const platform::ComError& error) {
        // The array's own error knows nothing of the file, so it is thrown anew with the element's
        // path.
        fail(p, platform::ToUtf8(error.description()));
      }
    }
    return Variant(std::move(array));
  }

  Variant scalar(const json& j, int32_t type, const std::string& path) const {
    // Tested before the type, so null is accepted as a single value of every type, even type 0.
    if (j.is_null()) return Variant::Null();
    auto whole = [&](int64_t lo, int64_t hi) { return integer(j, path, lo, hi); };
    switch (type) {
      case 0:
        fail(path, "type 0 holds no value");
      case 16:
        return Variant::OfType(VarType::Int8, whole(-128, 127));
      case 17:
        return Variant::OfType(VarType::Byte, whole(0, 255));
      case 2:
        return Variant::OfType(VarType::Int16, whole(-32768, 32767));
      case 18:
        return Variant::OfType(VarType::UInt16, whole(0, 65535));
      case 3:
        return Variant::OfType(VarType::Int32, whole(INT32_MIN, INT32_MAX));
      case 19:
        return Variant::OfType(VarType::UInt32, whole(0, UINT32_MAX));
      case 20:
        return Variant::OfType(VarType::Int64, whole(INT64_MIN, INT64_MAX));
      case 21:
        // The upper limit is INT64_MAX and not UINT64_MAX because integer() takes its bounds and
        // returns its result as int64_t.
        return Variant::OfType(VarType::UInt64, whole(0, INT64_MAX));
      case 10:
        return Variant::Error(static_cast<int32_t>(whole(INT32_MIN, INT32_MAX)));
      case 11:
        return Variant::Bool(boolean(j, path));
      case 4:
        // The limit is the largest finite float, so the conversion from double cannot overflow.
        return Variant::Float(static_cast<float>(number(j, path, 3.4028234663852886e38)));
      case 5:
      case 14:
        return Variant::Double(number(j, path, std::numeric_limits<double>::max()));
      case 6:
        // Currency counts in ten-thousandths: 1.23456 becomes 12345.6 and is rounded to 12346. The
        // limit of 9.2e14 keeps the product at 9.2e18 or less, just inside the range of int64_t
        // that llround needs.
        return Variant::Currency(std::llround(number(j, path, 9.2e14) * 10000));
      case 7:
        return Variant::Date(date(j, path));
      case 8:
        return Variant(text(j, path));
      default:
        return generic(j, path, false);
    }
  }

  // A value by its JSON kind: null, Boolean, Int32 (Int64 when larger), Double, text, and an
  // array of those with lower bound 0 when arrays are allowed.
  Variant generic(const json& j, const std::string& path, bool arrays) const {
    if (j.is_null()) return Variant::Null();
    if (j.is_boolean()) return Variant::Bool(j.get<bool>());
    if (j.is_number_integer()) {
      int64_t v = integer(j, path, INT64_MIN, INT64_MAX);
      // 2147483647 still becomes Int32, while 2147483648 becomes Int64. Numbers beyond Int64 were
      // already refused by integer().
      return v >= INT32_MIN && v <= INT32_MAX ? Variant::Int32(static_cast<int32_t>(v))
                                              : Variant::Int64(v);
    }
    if (j.is_number()) return Variant::Double(j.get<double>());
    if (j.is_string()) return Variant(text(j, path));
    if (j.is_array() && arrays) {
      // The elements are read with arrays switched off, so an array inside an array is refused
      // with the path of the inner one.
      std::vector<Variant> values;
      for (size_t i = 0; i < j.size(); ++i)
        values.push_back(generic(j[i], indexed(path, i), false));
      return Variant(platform::SafeArray::Vector(std::move(values)));
    }
    fail(path, arrays ? "expected a value or an array of values" : "expected a single value");
  }

  double date(const json& j, const std::string& path) const {
    // A number is taken as the day count itself, with the time as its fraction, as long as its
    // size is within the limit in either direction.
    if (j.is_number()) return number(j, path, 2958465.0);
    if (j.is_string()) {
      // Text that ParseDate cannot read falls through to the message below, which names the
      // accepted forms.
      if (auto d = ParseDate(j.get_ref<const std::string&>())) return *d;
    }
    fail(path, "expected a date \"YYYY-MM-DD\" or \"YYYY-MM-DDTHH:MM:SS\" or a number");
  }

  // --- Basic kinds ---

  static const json* member(const json& object, const char* key) {
    // The pointer leads into the given object and is valid only as long as that object. A missing
    // key gives nullptr, while a key with the value null gives a pointer to that null.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  static std::string indexed(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }

  void expectObject(const json& j, const std::string& path) const {
    if (!j.is_object()) fail(path, "expected an object");
  }
  void expectArray(const json& j, const std::string& path) const {
    if (!j.is_array()) fail(path, "expected an array");
  }

  void checkKeys(const json& j, const std::string& path,
                 std::initializer_list<std::string_view> allowed) const {
    for (const auto& [key, value] : j.items())
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
        fail(path + "." + key, "unknown key");
  }

  std::u16string name(const json& j, const std::string& path) const {
    auto* n = member(j, "name");
    // A missing name is reported at the object, an empty one at its "name" member.
    if (!n) fail(path, "missing \"name\"");
    return nonEmptyName(*n, path + ".name");
  }

  std::u16string nonEmptyName(const json& j, const std::string& path) const {
    std::u16string result = text(j, path);
    if (result.empty()) fail(path, "expected a name that is not empty");
    return result;
  }

  std::u16string text(const json& j, const std::string& path) const {
    if (!j.is_string()) fail(path, "expected a text");
    return platform::FromUtf8(j.get_ref<const std::string&>());
  }

  std::vector<std::u16string> texts(const json& j, const std::string& path) const {
    expectArray(j, path);
    std::vector<std::u16string> result;
    for (size_t i = 0; i < j.size(); ++i) result.push_back(text(j[i], indexed(path, i)));
    return result;
  }

  bool boolean(const json& j, const std::string& path) const {
    if (!j.is_boolean()) fail(path, "expected true or false");
    return j.get<bool>();
  }

  // Returns the number when it lies from lo to hi, both included. hi must not be negative, because
  // it is converted to unsigned below.
  int64_t integer(const json& j, const std::string& path, int64_t lo, int64_t hi) const {
    bool inRange = false;
    int64_t v = 0;
    // Must come before the signed test, since is_number_integer() is true for unsigned numbers as
    // well, and reading one above INT64_MAX as int64_t would change its value.
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      // The lower bound is compared only when it is positive. A negative lo converted to unsigned
      // would be a huge number and would refuse valid input.
      inRange = u <= static_cast<uint64_t>(hi) && (lo <= 0 || u >= static_cast<uint64_t>(lo));
      v = static_cast<int64_t>(u);
    } else if (j.is_number_integer()) {
      v = j.get<int64_t>();
      inRange = v >= lo && v <= hi;
    }
    // Texts, Booleans and numbers with a fraction also end here, since inRange stays false for
    // them.
    if (!inRange)
      fail(path, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

  int32_t int32(const json& j, const std::string& path) const {
    return static_cast<int32_t>(integer(j, path, INT32_MIN, INT32_MAX));
  }

  double number(const json& j, const std::string& path, double limit) const {
    // Integers are accepted too and converted to double. The limit applies to the size of the
    // number, whatever its sign.
    if (j.is_number() && std::fabs(j.get<double>()) <= limit) return j.get<double>();
    // The largest double stands for "no limit", so the message then leaves out a range that would
    // tell the reader nothing.
    if (limit == std::numeric_limits<double>::max()) fail(path, "expected a number");
    char text[32];
    // to_chars writes the shortest text that gives back the same double, for example "9.2e+14",
    // and 32 characters are enough for any double. It adds no terminating zero, so the string is
    // built from the end pointer.
    std::string bound(text, std::to_chars(text, text + sizeof text, limit).ptr);
    fail(path, "expected a number from -" + bound + " to " + bound);
  }

  std::u16string source_;
  // Branch 0 is the root. Branches refer to their children and leaves by index, so these links
  // hold while the lists grow.
  FileNamespace::Contents c_;
  // The containers now being read, the innermost last. It is empty until the top-level object is
  // entered.
  std::vector<Open> open_;
  std::vector<bool> namedByID_;  // per item: its ID is its "id"
};

}  // namespace

std::shared_ptr<const Namespace> ParseNamespace(std::string_view json, std::u16string_view source) {
  return Reader(source).read(json);
}

std::shared_ptr<const Namespace> LoadNamespaceFile(const std::filesystem::path& file) {
  // Only the file's name goes into messages, not its folder.
  std::u16string source = platform::FromUtf8(file.filename().string());
  std::error_code ec;
  // The overload with an error code does not throw, so a missing file is reported as a ComError
  // like every other fault.
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileSize)
    throw platform::ComError::FromHResult(
        platform::hr::kFail, source + (ec ? u": cannot be read" : u": larger than 256 MiB"));
  // Binary mode keeps the bytes as they are, so that their number matches the size asked for
  // above.
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  // One check covers two failures: a file that could not be opened, and one that holds fewer bytes
  // than its size promised. In both cases read() leaves the stream in a failed state.
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw platform::ComError::FromHResult(platform::hr::kFail, source + u": cannot be read");
  return ParseNamespace(text, source);
}

}  // namespace automation
