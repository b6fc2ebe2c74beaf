// This file implements a fuzz target for host item tables: the first byte chooses CSV or JSON,
// the rest is the file. A table that parses is written as the DataSelected of a change-set file
// of both kinds, and each reads back to the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/ItemFiles.h"
#include "platform/ComError.h"
#include "platform/Convert.h"

namespace {

// The cells read back: the same values, or with asText (a CSV file) the same values' texts.
bool SameItems(const std::vector<host::ItemCells>& a, const std::vector<host::ItemCells>& b,
               bool asText) {
  if (a.size() != b.size()) return false;
  for (size_t j = 0; j < a.size(); ++j) {
    for (size_t i = 0; i < a[j].size(); ++i) {
      const platform::Variant& x = a[j][i];
      const platform::Variant& y = b[j][i];
      if (!asText && !platform::Identical(x, y)) return false;
      if (asText && (!y.isText() || y.asText() != (x.isNull() ? u"" : platform::ToText(x))))
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool json = data[0] & 1;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<host::ItemCells> items;
  try {
    items = json ? host::ParseItemsJson(text, "fuzz.json") : host::ParseItemsCsv(text, "fuzz.csv");
  } catch (const platform::ComError&) {
    return 0;
  }
  host::ChangeSets sets;
  sets.selected = host::ItemTable(items);
  auto asJson = host::ParseItemsJson(host::FormatChangeSetsJson(sets), "sets.json");
  if (!SameItems(items, asJson, false)) std::abort();
  auto asCsv = host::ParseItemsCsv(host::FormatChangeSetsCsv(sets), "sets.csv");
  if (!SameItems(items, asCsv, true)) std::abort();
  return 0;
}
