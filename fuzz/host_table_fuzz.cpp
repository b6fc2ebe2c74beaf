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
bool SameItems(const std::vector<opcbrowse::ItemCells>& a,
               const std::vector<opcbrowse::ItemCells>& b, bool asText) {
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
  std::vector<opcbrowse::ItemCells> items;
  try {
    items = json ? opcbrowse::ParseItemsJson(text, "fuzz.json")
                 : opcbrowse::ParseItemsCsv(text, "fuzz.csv");
  } catch (const platform::ComError&) {
    return 0;
  }
  opcbrowse::ChangeSets sets;
  sets.selected = opcbrowse::ItemTable(items);
  auto asJson = opcbrowse::ParseItemsJson(opcbrowse::FormatChangeSetsJson(sets), "sets.json");
  if (!SameItems(items, asJson, false)) std::abort();
  auto asCsv = opcbrowse::ParseItemsCsv(opcbrowse::FormatChangeSetsCsv(sets), "sets.csv");
  if (!SameItems(items, asCsv, true)) std::abort();
  return 0;
}
