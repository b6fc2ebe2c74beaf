// This file implements the host item table and change-set files.
#include "opcbrowse/ItemFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <system_error>

#include "opcbrowse/Csv.h"
#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/FileText.h"
#include "platform/Utf.h"

namespace opcbrowse {

using nlohmann::ordered_json;
using platform::ComError;
using platform::FromUtf8;
using platform::Variant;

namespace {

// Gives the format errors of this code one error code and the one shape "place: what". Because it
// never returns, a function such as CellOfJson can end in a call to it without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ComError(platform::err::kBadFileFormat, FromUtf8(where + ": " + what));
}

// Goes byte by byte. The lambda takes an unsigned char because std::tolower has no defined result
// for a negative char, which a byte of 0x80 or more would be where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

constexpr std::string_view kSetColumn = "Set";
// These names serve twice: as the values of the CSV's Set column and as the keys of the JSON
// document, where each may also appear with "Index" appended.
constexpr std::array<std::string_view, 4> kSetNames = {"DataToAdd", "DataToChange", "DataToRemove",
                                                       "DataSelected"};

std::string Joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (auto name : names) out += (out.empty() ? "" : ",") + std::string(name);
  return out;
}

std::vector<std::string_view> ItemHeader() { return {kItemColumns.begin(), kItemColumns.end()}; }
// The set's name comes first, so in a change-set record the item's cell i is field i + 1.
std::vector<std::string_view> SetsHeader() {
  std::vector<std::string_view> out{kSetColumn};
  out.insert(out.end(), kItemColumns.begin(), kItemColumns.end());
  return out;
}

// The names must match in number and order; only letter case is free.
bool HeaderIs(const std::vector<std::string>& fields, const std::vector<std::string_view>& names) {
  if (fields.size() != names.size()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (Lower(fields[i]) != Lower(names[i])) return false;
  }
  return true;
}

// ---- JSON reading ----

// Follows the parser through the document, so that duplicate keys and nesting too deep for the
// format are refused (with the place) while the document is read.
class JsonGuard {
 public:
  // Keeps a reference to the source name, so the string must outlive the parse; ParseJson's
  // parameter does.
  explicit JsonGuard(const std::string& source) : source_(source) {}

  // Called by the parser for each event. frames_ mirrors the containers that are open at that
  // moment, which lets path() name the place when something is refused; refusing means throwing
  // out of the parse.
  bool operator()(int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
    using E = ordered_json::parse_event_t;
    // The outermost container starts at depth 0 and its contents are at depth 1, so a value inside
    // nine nested arrays, at depth 9, is refused.
    if (depth > kMaxDepth) Fail(source_ + ": " + path(), "nested too deeply");
    bool starts = event == E::value || event == E::object_start || event == E::array_start;
    // The element is counted in the array that holds it, so this must come before a nested
    // container pushes its own frame. In [1,{"a":2}] the object's start moves the index from 0 to
    // 1, and its key is then at $[1].a.
    if (starts && !frames_.empty() && frames_.back().array) ++frames_.back().index;
    if (event == E::object_start || event == E::array_start) {
      frames_.emplace_back();
      frames_.back().array = event == E::array_start;
    } else if (event == E::object_end || event == E::array_end) {
      // The frame takes its key list with it, so the same key in two neighbouring objects is no
      // duplicate.
      frames_.pop_back();
    } else if (event == E::key) {
      Frame& f = frames_.back();
      f.key = parsed.get<std::string>();
      // f.key is already the new key at this point, so path() ends in the repeated name.
      if (std::find(f.keys.begin(), f.keys.end(), f.key) != f.keys.end()) {
        Fail(source_ + ": " + path(), "the key \"" + f.key + "\" appears a second time");
      }
      f.keys.push_back(f.key);
    }
    // True keeps the parsed value; no part of the document is dropped silently.
    return true;
  }

 private:
  static constexpr int kMaxDepth = 8;
  struct Frame {
    bool array = false;
    // -1 means that no element has begun yet. The first one makes it 0, and path() leaves a
    // negative index out.
    int index = -1;
    std::string key;
    std::vector<std::string> keys;
  };
  std::string path() const {
    std::string out = "$";
    for (const Frame& f : frames_) {
      if (f.array && f.index >= 0) out += "[" + std::to_string(f.index) + "]";
      if (!f.array && !f.key.empty()) out += "." + f.key;
    }
    return out;
  }

  const std::string& source_;
  std::vector<Frame> frames_;
};

ordered_json ParseJson(std::string_view text, const std::string& source) {
  // A result of 0 means that the whole text is valid. Checking first lets the error name the line,
  // and CellOfJson can count on valid UTF-8.
  if (int line = FirstInvalidUtf8Line(text))
    Fail(source + ":" + std::to_string(line), "not valid UTF-8");
  try {
    return ordered_json::parse(text.begin(), text.end(), JsonGuard(source));
  } catch (const ordered_json::parse_error& e) {
    // The parser counts bytes from 1 and gives the last one it read, so one less is the offset of
    // the offending byte. A text that ends too early can point past its end, hence the limit.
    size_t end = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    std::string_view before = text.substr(0, end);
    size_t lastBreak = before.rfind('\n');
    size_t column = lastBreak == std::string_view::npos ? end + 1 : end - lastBreak;
    int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    std::string what = e.what();
    // The library's message begins with its own line and column. The part up to the colon after
    // "column" is cut off because the place is already in front; a message without it is kept
    // whole.
    size_t colon = what.find(": ", what.find("column"));
    Fail(source + ":" + std::to_string(line) + ":" + std::to_string(column),
         colon == std::string::npos ? what : what.substr(colon + 2));
  }
}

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
      // Whole numbers in the 32-bit range stay integers and larger ones become doubles: 2147483647
      // gives an Int32, 2147483648 a Double. Comparing as doubles is exact at both limits, but
      // integers beyond 2^53 may lose their last digits.
      if (value.is_number_integer() && d >= INT32_MIN && d <= INT32_MAX) {
        return Variant::Int32(static_cast<int32_t>(value.get<int64_t>()));
      }
      return Variant::Double(d);
    }
    case ordered_json::value_t::number_float:
      return Variant::Double(value.get<double>());
    default:
      // An array or object ends here, since a cell holds a single value.
      Fail(where, "expected a text, a number, true, false or null");
  }
}

std::vector<ItemCells> ItemsOfJson(const ordered_json& items, const std::string& where) {
  // A plain 0 is accepted as well as [], but 0.0 is not an integer and is refused by the next
  // check.
  if (items.is_number_integer() && items.get<int64_t>() == 0) return {};  // a set without items
  if (!items.is_array()) Fail(where, "expected an array of items");
  std::vector<ItemCells> out;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string at = where + "[" + std::to_string(i) + "]";
    const ordered_json& item = items[i];
    if (!item.is_object()) Fail(at, "expected an item object");
    ItemCells cells;
    // A key that the item leaves out gives an empty text, while a key given as null gives Null.
    for (Variant& cell : cells) cell = Variant(u"");
    for (const auto& [key, value] : item.items()) {
      // Keys must match exactly, letter case included, unlike the header of a CSV file.
      auto column = std::find(kItemColumns.begin(), kItemColumns.end(), key);
      if (column == kItemColumns.end()) {
        Fail(at, "unknown key \"" + key + "\" (expected " + Joined(ItemHeader()) + ")");
      }
      cells[size_t(column - kItemColumns.begin())] = CellOfJson(value, at + "." + key);
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// ---- change sets ----

// The columns of an item table (rows 0 to 5; a missing row is Empty).
std::vector<ItemCells> Columns(const Variant& set) {
  std::vector<ItemCells> out;
  // Only a two-dimensional array is a table. Anything else, such as the Empty that ItemTable makes
  // of no items, has no columns.
  if (!set.isArray() || set.asArray().dims() != 2) return out;
  const platform::SafeArray& a = set.asArray();
  for (int32_t j = a.lbound(2); j <= a.ubound(2); ++j) {
    ItemCells cells;
    for (int32_t i = 0; i < 6; ++i) {
      if (i >= a.lbound(1) && i <= a.ubound(1)) cells[size_t(i)] = a.at(i, j);
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// The entries of a key list.
std::vector<Variant> Entries(const Variant& set) {
  // Only a one-dimensional array is a list; everything else has no entries, which Order and
  // ListJson rely on.
  if (!set.isArray() || set.asArray().dims() != 1) return {};
  auto elements = set.asArray().elements();
  return {elements.begin(), elements.end()};
}

// The last dimension is the one that counts items: the second of a table, the first of a key list.
int32_t LowerBound(const Variant& set) {
  return set.isArray() ? set.asArray().lbound(set.asArray().dims()) : 0;
}

// Offsets of the set's items in the order of its index list; the set's own order when the list
// is not a permutation of the set's positions.
std::vector<size_t> Order(const Variant& index, size_t count, int32_t lower) {
  std::vector<size_t> natural(count);
  for (size_t i = 0; i < count; ++i) natural[i] = i;
  std::vector<Variant> entries = Entries(index);
  // A missing index list has no entries, so a set with items keeps its own order.
  if (entries.size() != count) return natural;
  std::vector<size_t> out;
  std::vector<char> seen(count, 0);
  for (const Variant& e : entries) {
    if (!e.isInteger()) return natural;
    // The entries are positions in the set's own numbering. With lower bound 1, the list 3, 1, 2
    // gives the offsets 2, 0, 1.
    int64_t offset = e.asInteger() - lower;
    // Each offset must be in range and new. Together with the equal lengths this proves a
    // permutation, so no item is lost or written twice; the list 1, 1, 2 falls back to the natural
    // order.
    if (offset < 0 || offset >= int64_t(count) || seen[size_t(offset)]) return natural;
    seen[size_t(offset)] = 1;
    out.push_back(size_t(offset));
  }
  return out;
}

std::string CellText(const Variant& v) {
  // In the text form Empty, Null and a value that cannot be converted all become an empty field,
  // so one odd cell does not stop the whole file.
  if (v.isEmpty() || v.isNull()) return "";
  try {
    return platform::ToUtf8(platform::ToText(v));
  } catch (const ComError&) {
    return "";
  }
}

// The narrower tests come first: a value that is both integer and numeric is written through
// asInteger. Empty and Null stay distinct from an empty text here, as null against "".
ordered_json JsonOf(const Variant& v) {
  if (v.isText()) return platform::ToUtf8(v.asText());
  if (v.isBool()) return v.asBool();
  if (v.isInteger()) return v.asInteger();
  if (v.isNumeric()) return v.asNumber();
  if (v.isEmpty() || v.isNull()) return nullptr;
  return CellText(v);
}

ordered_json ItemJson(const ItemCells& cells) {
  ordered_json item = ordered_json::object();
  // ordered_json keeps the order of insertion, so the keys appear in the order of kItemColumns.
  for (size_t i = 0; i < cells.size(); ++i) item[std::string(kItemColumns[i])] = JsonOf(cells[i]);
  return item;
}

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
  // Null and [] differ for a reader: Empty gives null, while a list without entries gives [].
  if (index.isEmpty()) return nullptr;
  return ListJson(index);
}

}  // namespace

FileKind KindOf(const std::filesystem::path& file) {
  // Only the last extension counts, in any letter case: "items.CSV" is Csv and "items.csv.bak" is
  // refused.
  std::string ext = Lower(file.extension().string());
  if (ext == ".csv") return FileKind::Csv;
  if (ext == ".json") return FileKind::Json;
  throw ComError(platform::err::kInvalidCall,
                 FromUtf8(file.string() + ": the file name must end in .csv or .json"));
}

Variant ItemTable(const std::vector<ItemCells>& items) {
  // No items give an Empty variant, not an array without columns; ItemCount and Columns read that
  // as nothing.
  if (items.empty()) return Variant();
  // The first dimension is the field, the second the item, both counted from 0. Three items make a
  // table of 6 by 3, the layout that Columns reads.
  platform::SafeArray table(platform::VarType::Variant,
                            {platform::Bound{0, 6}, platform::Bound{0, int32_t(items.size())}});
  for (size_t j = 0; j < items.size(); ++j) {
    for (int32_t i = 0; i < 6; ++i) table.set(i, int32_t(j), items[j][size_t(i)]);
  }
  return Variant(std::move(table));
}

std::vector<ItemCells> ParseItemsCsv(std::string_view text, const std::string& source) {
  std::vector<CsvRecord> records = ParseCsv(text, source);
  if (records.empty())
    Fail(source + ":1", "the file is empty; expected the header " + Joined(ItemHeader()));
  const CsvRecord& header = records.front();
  // The header alone decides the form: six columns for a plain item table, or seven with the set's
  // name in front for a change-set file.
  bool sets = HeaderIs(header.fields, SetsHeader());
  if (!sets && !HeaderIs(header.fields, ItemHeader())) {
    Fail(source + ":" + std::to_string(header.line),
         "expected the header " + Joined(ItemHeader()) + " (or " + Joined(SetsHeader()) + ")");
  }
  std::vector<ItemCells> items;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    std::string where = source + ":" + std::to_string(rec.line);
    // Every record must be as long as the header, which keeps the index first + i below within the
    // fields: at most 0 + 5 of six, or 1 + 5 of seven.
    if (rec.fields.size() != header.fields.size()) {
      Fail(where, "expected " + std::to_string(header.fields.size()) + " fields, found " +
                      std::to_string(rec.fields.size()));
    }
    size_t first = 0;
    if (sets) {
      if (std::find(kSetNames.begin(), kSetNames.end(), rec.fields[0]) == kSetNames.end()) {
        Fail(where, "unknown set \"" + rec.fields[0] + "\"");
      }
      // Only the selected items of a change-set file are taken. Rows of the other sets are
      // skipped, but only after their length and set name have been checked.
      if (rec.fields[0] != "DataSelected") continue;
      first = 1;
    }
    ItemCells cells;
    // A cell from CSV is always text: 5 arrives as u"5", where the JSON reader would give the
    // integer 5.
    for (size_t i = 0; i < 6; ++i) cells[i] = Variant(FromUtf8(rec.fields[first + i]));
    items.push_back(std::move(cells));
  }
  return items;
}

std::vector<ItemCells> ParseItemsJson(std::string_view text, const std::string& source) {
  ordered_json doc = ParseJson(text, source);
  // An object is read as a change-set file; anything else must be the item array itself.
  if (doc.is_object()) {
    // Every key is checked although only DataSelected is used, so a misspelt name is reported and
    // not ignored. The values of the other known keys are not looked at.
    for (const auto& [key, value] : doc.items()) {
      bool known = key == "CompareField";
      for (auto name : kSetNames)
        known = known || key == name || key == std::string(name) + "Index";
      if (!known) Fail(source + ": $." + key, "unknown key in a change-set file");
    }
    if (!doc.contains("DataSelected")) Fail(source + ": $", "expected an array of items");
    return ItemsOfJson(doc["DataSelected"], source + ": $.DataSelected");
  }
  return ItemsOfJson(doc, source + ": $");
}

Variant ReadItemTable(const std::filesystem::path& file) {
  std::string text = platform::ReadFileBytes(file);
  // KindOf knows just two kinds and throws for others, so what is not JSON here is CSV.
  if (KindOf(file) == FileKind::Json) return ItemTable(ParseItemsJson(text, file.string()));
  return ItemTable(ParseItemsCsv(text, file.string()));
}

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
  return s;
}

int32_t ItemCount(const Variant& set) {
  if (!set.isArray()) return 0;
  const platform::SafeArray& a = set.asArray();
  // In a table the second dimension counts the items, as size() would count cells: 3 items are 18
  // cells. In a key list each element is an item.
  return a.dims() == 2 ? a.bounds()[1].count : static_cast<int32_t>(a.size());
}

std::string FormatChangeSetsCsv(const ChangeSets& s) {
  std::vector<std::string> header;
  for (auto name : SetsHeader()) header.emplace_back(name);
  std::string out = CsvLine(header);
  // Writes one set as rows in the order of its index list, each with the set's name in front. An
  // empty set adds nothing, not even its name.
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
  // The set to remove holds one key per item, not whole rows. The key goes into the second item
  // column when names are compared and into the first otherwise; with the Set column in front
  // these are fields 2 and 1 of seven.
  size_t keyColumn = s.compareField == eItemName ? 1 : 0;
  for (size_t j : Order(s.toRemoveIndex, keys.size(), LowerBound(s.toRemove))) {
    std::vector<std::string> fields(7);
    fields[0] = "DataToRemove";
    fields[1 + keyColumn] = CellText(keys[j]);
    out += CsvLine(fields);
  }
  // This set has no index list. The empty variant makes Order keep the set's own order.
  table("DataSelected", s.selected, Variant());
  return out;
}

// Unlike the CSV, which applies the index lists and drops them, this form writes each set in its
// own order with its list beside it.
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
  return doc.dump(2) + "\n";
}

void WriteChangeSets(const ChangeSets& sets, const std::filesystem::path& file) {
  // The kind is settled and the text built before WriteFileAtomically is entered, so a wrong
  // extension is refused before any folder or file is touched.
  WriteFileAtomically(file, KindOf(file) == FileKind::Json ? FormatChangeSetsJson(sets)
                                                           : FormatChangeSetsCsv(sets));
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  // A bare file name has no folder to make. A folder that exists already is no error and leaves ec
  // clear.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    throw ComError(platform::err::kFileAccess, FromUtf8("Path/File access error: " + file.string() +
                                                        " (" + ec.message() + ")"));
  }
  platform::WriteFileReplacing(file, text);
}

}  // namespace opcbrowse
