// Generated namespaces for benchmarks: names and items are computed, not stored.
//
// Hierarchical: the root and every branch above `depth` have `fanout` sub-branches "Folder1" ...;
// the branches at `depth` (the root when depth or fanout is 0) have `items` leaves each, so there
// are fanout^depth * items. The first `systemPercent` percent of a branch's leaves (rounded down)
// are system items "Sys1" ... with IDs "_System." + path, the others "Item1" ... with IDs of the
// path joined by '.', e.g. "Folder2.Folder1.Item7". Flat: `items` leaves at the root. Data types,
// values and access rights cycle through the data-type families.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "automation/Namespace.h"

namespace automation {

struct GeneratedParams {
  bool flat = false;
  uint32_t depth = 0;
  uint32_t fanout = 0;
  uint32_t items = 0;
  uint32_t systemPercent = 0;  // 0 to 100
};

// At most this many branches and this many leaves; more is E_INVALIDARG.
inline constexpr uint64_t kMaxGenerated = 10'000'000;

std::shared_ptr<const Namespace> GeneratedNamespace(const GeneratedParams& params);

// Reads "Sim.Gen.<depth>.<fanout>.<items>[.<systemPercent>]" or
// "Sim.GenFlat.<items>[.<systemPercent>]" (ASCII case ignored); other ProgIDs give nullopt.
std::optional<GeneratedParams> ParseGeneratedProgID(std::u16string_view progID);

}  // namespace automation
