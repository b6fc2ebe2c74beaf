// Benchmarks of CSort on a million keys: item IDs in text order, numbers and IDs in Variant order.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/RecordingHostSite.h"
#include "platform/Utf.h"
#include "platform/Variant.h"
#include "sort/CSort.h"

namespace {

using platform::SafeArray;
using platform::Variant;

constexpr int32_t kKeys = 1'000'000;

// Item IDs such as "Area3.Unit12.Tank7.Level", in random order, with few repeats.
const Variant& ItemIdList() {
  static const Variant list = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> area(1, 40), unit(1, 60), tank(1, 30), leaf(0, 5);
    const char* leaves[] = {"Level", "Temp", "Pressure", "Flow", "Valve", "Alarm"};
    std::vector<Variant> keys;
    keys.reserve(kKeys);
    for (int32_t i = 0; i < kKeys; ++i) {
      std::string id = "Area" + std::to_string(area(rng)) + ".Unit" + std::to_string(unit(rng)) +
                       ".Tank" + std::to_string(tank(rng)) + "." + leaves[leaf(rng)];
      keys.emplace_back(platform::FromUtf8(id));
    }
    return Variant(SafeArray::Vector(std::move(keys)));
  }();
  return list;
}

// Random numbers, integers and doubles mixed.
const Variant& NumberList() {
  static const Variant list = [] {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    std::uniform_int_distribution<int32_t> integer(-1'000'000, 1'000'000);
    std::vector<Variant> keys;
    keys.reserve(kKeys);
    for (int32_t i = 0; i < kKeys; ++i) {
      keys.push_back(i % 2 == 0 ? Variant::Double(real(rng)) : Variant::Int32(integer(rng)));
    }
    return Variant(SafeArray::Vector(std::move(keys)));
  }();
  return list;
}

void Run(benchmark::State& state, const Variant& list, int32_t method) {
  platform::RecordingHostSite site;
  for (auto _ : state) {
    CSort sort(site);
    benchmark::DoNotOptimize(sort.Sort(list, -1, method));
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_SortItemIdsTextOrder(benchmark::State& state) { Run(state, ItemIdList(), 1); }
void BM_SortItemIdsVariantOrder(benchmark::State& state) { Run(state, ItemIdList(), 0); }
void BM_SortNumbersVariantOrder(benchmark::State& state) { Run(state, NumberList(), 0); }

BENCHMARK(BM_SortItemIdsTextOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortItemIdsVariantOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNumbersVariantOrder)->Unit(benchmark::kMillisecond);

}  // namespace
