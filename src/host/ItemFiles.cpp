// This file implements the host item table and change-set files.
#include "host/ItemFiles.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <system_error>

#include "host/Counts.h"
#include "host/Csv.h"
#include "platform/AsciiCase.h"
#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/FileText.h"
#include "platform/JsonReader.h"
#include "platform/Utf.h"

namespace host {

using nlohmann::ordered_json;
using platform::ComError;
using platform::FromUtf8;
using platform::Variant;

namespace {

// Builds the error without throwing it, for ItemsReader::failure, which has to return one; Fail
// throws the same error for the other callers. The place comes first, as in "items.csv:3: expected
// 6 fields, found 5".
ComError Failure(const std::string& where, const std::string& what) {
  return ComError(platform::err::kBadFileFormat, FromUtf8(where + ": " + what));
}

// Marked noreturn so that CellOfJson may end its default case here without returning a cell.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw Failure(where, what);
}

constexpr std::string_view kSetColumn = "Set";
// Used both for the Set column of a CSV file and for the keys of a JSON file, so the readers
// accept only these spellings; the two format functions write the names as literals, which have to
// agree with this list.
constexpr std::array<std::string_view, 5> kSetNames = {"DataToAdd", "DataToChange", "DataToRemove",
                                                       "DataSelected", "NotOnServer"};

std::string Joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (auto name : names) out += (out.empty() ? "" : ",") + std::string(name);
  return out;
}

std::vector<std::string_view> ItemHeader() { return {kItemColumns.begin(), kItemColumns.end()}; }
// The item columns with the set's name in front. ParseItemsCsv tells the two kinds of file apart
// by this header, and FormatChangeSetsCsv writes it, so its output can be read back as a host
// table.
std::vector<std::string_view> SetsHeader() {
  std::vector<std::string_view> out{kSetColumn};
  out.insert(out.end(), kItemColumns.begin(), kItemColumns.end());
  return out;
}

// The columns must be complete and in the given order, since the records are later read by
// position; only the case of ASCII letters is free.
bool HeaderIs(const std::vector<std::string>& fields, const std::vector<std::string_view>& names) {
  if (fields.size() != names.size()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!platform::AsciiEqualsIgnoringCase(fields[i], names[i])) return false;
  }
  return true;
}

// ---- JSON reading ----

Variant CellOfJson(const ordered_json& value, const std::string& where) {
  switch (value.type()) {
    case ordered_json::value_t::string:
      return Variant(FromUtf8(value.get<std::string>()));
    case ordered_json::value_t::boolean:
      return Variant::Bool(value.get<bool>());
    case ordered_json::value_t::null:
      return Variant::Null();
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned: {
      double d = value.get<double>();
      // An integer outside the int32_t range becomes a Double: 5 stays an Int32, 3000000000 does
      // not. The test is made on the double, which holds the limits of int32_t exactly, and
      // get<int64_t> runs only after it has passed.
      if (value.is_number_integer() && d >= INT32_MIN && d <= INT32_MAX) {
        return Variant::Int32(static_cast<int32_t>(value.get<int64_t>()));
      }
      return Variant::Double(d);
    }
    case ordered_json::value_t::number_float:
      return Variant::Double(value.get<double>());
    default:
      Fail(where, "expected a text, a number, true, false or null");
  }
}

// The order of the keys is free and any may be missing, but an unknown one is an error, so a
// misspelt key does not silently lose its value. Keys must match in case, unlike a CSV header.
ItemCells ItemOfJson(const ordered_json& item, const std::string& at) {
  if (!item.is_object()) Fail(at, "expected an item object");
  ItemCells cells;
  // A key that is missing leaves an empty text, as an empty field of a CSV file does, and not an
  // Empty.
  for (Variant& cell : cells) cell = Variant(u"");
  for (const auto& [key, value] : item.items()) {
    auto column = std::find(kItemColumns.begin(), kItemColumns.end(), key);
    if (column == kItemColumns.end()) {
      Fail(at, "unknown key \"" + key + "\" (expected " + Joined(ItemHeader()) + ")");
    }
    cells[size_t(column - kItemColumns.begin())] = CellOfJson(value, at + "." + key);
  }
  return cells;
}

// Reads the items of a host table or of a change-set file's DataSelected one at a time, so
// that only the items are kept, never the document.
class ItemsReader : public platform::JsonReader {
 public:
  // Keeps references to both arguments, so they must outlive the reader. Items read before a
  // failure stay in the vector.
  ItemsReader(std::vector<ItemCells>& items, const std::string& source)
      : JsonReader(kMaxDepth), items_(items), source_(source) {}

 protected:
  // Decides for the value about to be read whether to step into it, take it in one piece or pass
  // over it. Depth 0 is the document itself; at depth 1 stand the items of a plain table or the
  // keys of a change-set file; at depth 2 the items of one of its sets.
  Take take() override {
    if (depth_ == 0) return Take::Inside;
    if (depth_ == 2) return Take::Whole;  // an item
    if (!sets_) return Take::Whole;       // an item of a plain table
    const std::string& key = JsonReader::key();
    bool known = key == "CompareField";
    // Accepts the five set names and each with "Index" behind it, so DataToAddIndex is known
    // because DataToAdd is.
    for (auto name : kSetNames) known = known || key == name || key == std::string(name) + "Index";
    if (!known) Fail(source_ + ": " + path(), "unknown key in a change-set file");
    // Returns before selected_ is set: the items are read, but a file with NotOnServer alone still
    // lacks its DataSelected and fails in leave.
    if (key == "NotOnServer") return Take::Inside;  // still the host's items
    if (key != "DataSelected") return Take::Skip;
    selected_ = true;
    return Take::Inside;
  }
  void value(Json v) override {
    std::string where = source_ + ": " + path();
    // At these depths an array should have been entered, so a single value here stands in the
    // place of the document or of a set.
    if (depth_ == 0 || (depth_ == 1 && sets_)) {
      // A set given as the integer 0 counts as having no items; any other single value is an
      // error.
      if (depth_ == 1 && v.is_number_integer() && v.get<int64_t>() == 0) return;  // no items
      Fail(where, "expected an array of items");
    }
    items_.push_back(ItemOfJson(v, where));
  }
  void enter(bool array) override {
    // The outermost container settles the kind of file for all later calls: an array is a plain
    // table, an object a change-set file. It has to be known before the first take at depth 1.
    if (depth_++ == 0) sets_ = !array;
    // Depth 2 is reached only through DataSelected or NotOnServer, as items are taken whole, so an
    // object here stands where a set's array belongs.
    if (depth_ == 2 && !array) Fail(source_ + ": " + path(), "expected an array of items");
  }
  void leave() override {
    // Can be tested only when the outermost container closes, since DataSelected may be the last
    // key.
    if (--depth_ == 0 && sets_ && !selected_) Fail(source_ + ": $", "expected an array of items");
  }
  // Faults of syntax are located by line and column, faults of content by the path of the value in
  // the document, which is easier to find in a file written on one line.
  platform::ComError failure(const platform::JsonPlace& place, bool syntax,
                             const std::string& what) const override {
    if (!syntax) return Failure(source_ + ": " + place.path, what);
    return Failure(source_ + ":" + std::to_string(place.line) + ":" + std::to_string(place.column),
                   what);
  }

 private:
  static constexpr size_t kMaxDepth = 8;
  std::vector<ItemCells>& items_;
  const std::string& source_;
  int depth_ = 0;          // containers read Inside that are open
  bool sets_ = false;      // the document is a change-set file
  bool selected_ = false;  // it has DataSelected
};

// ---- change sets ----

// The columns of an item table (rows 0 to 5; a missing row is Empty).
std::vector<ItemCells> Columns(const Variant& set) {
  std::vector<ItemCells> out;
  // An Empty, or an array of another shape, counts as a set without items, so the callers need no
  // test of their own.
  if (!set.isArray() || set.asArray().dims() != 2) return out;
  const platform::SafeArray& a = set.asArray();
  for (int32_t j = a.lbound(2); j <= a.ubound(2); ++j) {
    ItemCells cells;
    for (int32_t i = 0; i < 6; ++i) {
      // Rows are addressed by their own numbers from 0 to 5, and the bounds are checked first
      // because a table may have fewer.
      if (i >= a.lbound(1) && i <= a.ubound(1)) cells[size_t(i)] = a.at(i, j);
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// The entries of a key list.
std::vector<Variant> Entries(const Variant& set) {
  // Only a one-dimensional array is a list; anything else gives no entries, which is also how
  // Order comes to ignore an Empty index.
  if (!set.isArray() || set.asArray().dims() != 1) return {};
  auto elements = set.asArray().elements();
  return {elements.begin(), elements.end()};
}

// The last dimension is the one that counts items: the columns of a table, the entries of a key
// list. Order subtracts this bound from the index entries.
int32_t LowerBound(const Variant& set) {
  return set.isArray() ? set.asArray().lbound(set.asArray().dims()) : 0;
}

// Offsets of the set's items in the order of its index list; the set's own order when the list
// is not a permutation of the set's positions.
std::vector<size_t> Order(const Variant& index, size_t count, int32_t lower) {
  // An example with three items and a lower bound of 1: the index 3, 1, 2 gives the offsets 2, 0,
  // 1. The index 3, 3, 1 names one item twice, and the result is 0, 1, 2.
  std::vector<size_t> natural(count);
  for (size_t i = 0; i < count; ++i) natural[i] = i;
  std::vector<Variant> entries = Entries(index);
  // Also the way out for a set without an index list: no entries against a count above 0 gives the
  // set's own order.
  if (entries.size() != count) return natural;
  std::vector<size_t> out;
  std::vector<char> seen(count, 0);
  for (const Variant& e : entries) {
    if (!e.isInteger()) return natural;
    int64_t offset = e.asInteger() - lower;
    // With as many entries as items, entries that are in range and not repeated make a full
    // permutation, so no item is lost or written twice.
    if (offset < 0 || offset >= int64_t(count) || seen[size_t(offset)]) return natural;
    seen[size_t(offset)] = 1;
    out.push_back(size_t(offset));
  }
  return out;
}

std::string CellText(const Variant& v) {
  if (v.isEmpty() || v.isNull()) return "";
  // A value that cannot be turned into text leaves its field empty, so one odd cell does not stop
  // the whole file from being written.
  try {
    return platform::ToUtf8(platform::ToText(v));
  } catch (const ComError&) {
    return "";
  }
}

// Keeps the kind of the value: a text "5" stays a JSON string and an integer 5 a number, so
// CellOfJson reads back the same kind. What fits none of the tests is written as text.
ordered_json JsonOf(const Variant& v) {
  if (v.isText()) return platform::ToUtf8(v.asText());
  if (v.isBool()) return v.asBool();
  if (v.isInteger()) return v.asInteger();
  if (v.isNumeric()) return v.asNumber();
  if (v.isEmpty() || v.isNull()) return nullptr;
  return CellText(v);
}

ordered_json ItemJson(const ItemCells& cells) {
  // ordered_json keeps the keys as they were inserted, so each item lists its fields in column
  // order.
  ordered_json item = ordered_json::object();
  for (size_t i = 0; i < cells.size(); ++i) item[std::string(kItemColumns[i])] = JsonOf(cells[i]);
  return item;
}

// A set that is no table gives an empty array, not null, so ItemsReader can read the file's
// DataSelected again even when nothing is selected.
ordered_json TableJson(const Variant& set) {
  ordered_json out = ordered_json::array();
  for (const ItemCells& cells : Columns(set)) out.push_back(ItemJson(cells));
  return out;
}

ordered_json ListJson(const Variant& set) {
  ordered_json out = ordered_json::array();
  for (const Variant& v : Entries(set)) out.push_back(JsonOf(v));
  return out;
}

// An index list: null when the control gave none (an Empty), else its entries.
ordered_json IndexJson(const Variant& index) {
  // Keeps "no index list" (null) apart from a list without entries, which ListJson writes as [].
  if (index.isEmpty()) return nullptr;
  return ListJson(index);
}

}  // namespace

// Goes by the ending alone, in upper or lower case, and does not look at the contents; any other
// ending is refused by an exception.
FileKind KindOf(const std::filesystem::path& file) {
  std::string ext = platform::AsciiLowered(file.extension().string());
  if (ext == ".csv") return FileKind::Csv;
  if (ext == ".json") return FileKind::Json;
  throw ComError(platform::err::kInvalidCall,
                 FromUtf8(file.string() + ": the file name must end in .csv or .json"));
}

Variant ItemTable(std::vector<ItemCells> items) {
  // No items give an Empty instead of an array with 0 columns; Columns and ItemCount read an Empty
  // as no items.
  if (items.empty()) return Variant();
  // Each Bound is a lower bound and a count: rows 0 to 5 are the item's fields, and each column
  // from 0 on is one item. The cells are moved out of items, which is why it is taken by value.
  platform::SafeArray table(platform::VarType::Variant,
                            {platform::Bound{0, 6}, platform::Bound{0, int32_t(items.size())}});
  for (size_t j = 0; j < items.size(); ++j) {
    for (int32_t i = 0; i < 6; ++i) table.set(i, int32_t(j), std::move(items[j][size_t(i)]));
  }
  return Variant(std::move(table));
}

std::vector<ItemCells> ParseItemsCsv(std::string_view text, const std::string& source) {
  CsvReader reader(text, source);
  CsvRecord header;
  if (!reader.next(header))
    Fail(source + ":1", "the file is empty; expected the header " + Joined(ItemHeader()));
  // The header decides how every later record is read. With the Set column a record has seven
  // fields, without it six.
  bool sets = HeaderIs(header.fields, SetsHeader());
  if (!sets && !HeaderIs(header.fields, ItemHeader())) {
    Fail(source + ":" + std::to_string(header.line),
         "expected the header " + Joined(ItemHeader()) + " (or " + Joined(SetsHeader()) + ")");
  }
  std::vector<ItemCells> items;
  for (CsvRecord rec; reader.next(rec);) {
    std::string where = source + ":" + std::to_string(rec.line);
    // Must come before the fields are read by position below, where a short record would be read
    // past its end.
    if (rec.fields.size() != header.fields.size()) {
      Fail(where, "expected " + std::to_string(header.fields.size()) + " fields, found " +
                      std::to_string(rec.fields.size()));
    }
    size_t first = 0;
    if (sets) {
      if (std::find(kSetNames.begin(), kSetNames.end(), rec.fields[0]) == kSetNames.end()) {
        Fail(where, "unknown set \"" + rec.fields[0] + "\"");
      }
      // Only the rows of these two sets become items; those of the other sets are passed over,
      // though their field count and set name have been checked by now.
      if (rec.fields[0] != "DataSelected" && rec.fields[0] != "NotOnServer") continue;
      first = 1;
    }
    ItemCells cells;
    // Skips the Set column where there is one. Each cell becomes a text, digits too, whereas a
    // JSON file can give numbers.
    for (size_t i = 0; i < 6; ++i) cells[i] = Variant(FromUtf8(rec.fields[first + i]));
    items.push_back(std::move(cells));
  }
  return items;
}

std::vector<ItemCells> ParseItemsJson(std::string_view text, const std::string& source) {
  // A result of 0 means that the text is valid. Checking first gives the error a line number
  // before any of the text is parsed.
  if (int line = platform::FirstInvalidUtf8Line(text))
    Fail(source + ":" + std::to_string(line), "not valid UTF-8");
  std::vector<ItemCells> items;
  ItemsReader(items, source).read(text);
  return items;
}

Variant ReadItemTable(const std::filesystem::path& file) {
  std::string text = platform::ReadFileBytes(file);
  // The path is passed on as the source, so error messages begin with the file's name.
  if (KindOf(file) == FileKind::Json) return ItemTable(ParseItemsJson(text, file.string()));
  return ItemTable(ParseItemsCsv(text, file.string()));
}

// Copies the sets and their index lists in one go. The lists hold positions in the sets, so the
// selection must not change between these calls, or a list no longer fits its set.
ChangeSets ReadChangeSets(OPCItemBrowser& control) {
  ChangeSets s;
  s.compareField = control.get_CompareField();
  s.toAdd = control.get_DataToAdd();
  s.toAddIndex = control.get_DataToAddIndex();
  s.toChange = control.get_DataToChange();
  s.toChangeIndex = control.get_DataToChangeIndex();
  s.toRemove = control.get_DataToRemove();
  s.toRemoveIndex = control.get_DataToRemoveIndex();
  s.selected = control.get_DataSelected();
  s.notOnServer = ItemsNotOnServer(control, control.get_Data());
  return s;
}

int32_t ItemCount(const Variant& set) {
  if (!set.isArray()) return 0;
  const platform::SafeArray& a = set.asArray();
  // Items are the columns of a table, so a table of 6 rows and 4 columns counts 4, not 24; a key
  // list counts its entries.
  return a.dims() == 2 ? a.bounds()[1].count : static_cast<int32_t>(a.size());
}

// Writes one row per item, in the order of the set's index list where there is one. The lists
// themselves do not appear in the file, unlike in the JSON form.
std::string FormatChangeSetsCsv(const ChangeSets& s) {
  std::vector<std::string> header;
  for (auto name : SetsHeader()) header.emplace_back(name);
  std::string out = CsvLine(header);
  auto table = [&](std::string_view name, const Variant& set, const Variant& index) {
    std::vector<ItemCells> columns = Columns(set);
    for (size_t j : Order(index, columns.size(), LowerBound(set))) {
      std::vector<std::string> fields{std::string(name)};
      for (const Variant& cell : columns[j]) fields.push_back(CellText(cell));
      out += CsvLine(fields);
    }
  };
  table("DataToAdd", s.toAdd, s.toAddIndex);
  table("DataToChange", s.toChange, s.toChangeIndex);
  std::vector<Variant> keys = Entries(s.toRemove);
  // DataToRemove holds bare keys, not whole items. When items are compared by name the key belongs
  // in the second item column, else in the first.
  size_t keyColumn = s.compareField == eItemName ? 1 : 0;
  for (size_t j : Order(s.toRemoveIndex, keys.size(), LowerBound(s.toRemove))) {
    // Seven fields as in the header: the set's name, the key in its column and five left empty.
    // With keyColumn 1 the key goes to fields[2].
    std::vector<std::string> fields(7);
    fields[0] = "DataToRemove";
    fields[1 + keyColumn] = CellText(keys[j]);
    out += CsvLine(fields);
  }
  // These two sets have no index list; the Empty passed instead makes Order keep their own order.
  table("DataSelected", s.selected, Variant());
  table("NotOnServer", s.notOnServer, Variant());
  return out;
}

// The sets stay in their own order here, with the index lists beside them, so a reader has to
// apply a list itself to get the sorted order.
std::string FormatChangeSetsJson(const ChangeSets& s) {
  ordered_json doc = ordered_json::object();
  doc["CompareField"] = s.compareField;
  doc["DataToAdd"] = TableJson(s.toAdd);
  doc["DataToAddIndex"] = IndexJson(s.toAddIndex);
  doc["DataToChange"] = TableJson(s.toChange);
  doc["DataToChangeIndex"] = IndexJson(s.toChangeIndex);
  doc["DataToRemove"] = ListJson(s.toRemove);
  doc["DataToRemoveIndex"] = IndexJson(s.toRemoveIndex);
  doc["DataSelected"] = TableJson(s.selected);
  doc["NotOnServer"] = TableJson(s.notOnServer);
  return doc.dump(2) + "\n";
}

void WriteChangeSets(const ChangeSets& sets, const std::filesystem::path& file) {
  // The whole text is made before the file is touched: a wrong ending or a failure while
  // formatting throws first and leaves an existing file as it was.
  platform::WriteFileReplacing(file, KindOf(file) == FileKind::Json ? FormatChangeSetsJson(sets)
                                                                    : FormatChangeSetsCsv(sets));
}

}  // namespace host
