// Benchmarks of CSort on 10,000 to 1,000,000 keys: item IDs and names beyond ASCII in text order,
// numbers and IDs in Variant order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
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

// A list of `rows` keys made by key(rng, i) in random order, kept for all benchmarks of that
// size.
template <class MakeKey>
const Variant& ListOf(std::map<int32_t, Variant>& lists, int32_t rows, unsigned seed,
                      const MakeKey& key) {
  Variant& list = lists[rows];
  if (list.isArray()) return list;
  std::mt19937 rng(seed);
  std::vector<Variant> keys;
  keys.reserve(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) keys.push_back(key(rng, i));
  // Each row's text lies anywhere in memory, as in a list that a host gathered over time.
  std::shuffle(keys.begin(), keys.end(), rng);
  list = Variant(SafeArray::Vector(std::move(keys)));
  return list;
}

// Item IDs such as "Area3.Unit12.Tank7.Level", in random order, with few repeats.
const Variant& ItemIdList(int32_t rows) {
  static std::map<int32_t, Variant> lists;
  return ListOf(lists, rows, 7, [](std::mt19937& rng, int32_t) {
    std::uniform_int_distribution<int> area(1, 40), unit(1, 60), tank(1, 30), leaf(0, 5);
    const char* leaves[] = {"Level", "Temp", "Pressure", "Flow", "Valve", "Alarm"};
    const std::string id = "Area" + std::to_string(area(rng)) + ".Unit" +
                           std::to_string(unit(rng)) + ".Tank" + std::to_string(tank(rng)) + "." +
                           leaves[leaf(rng)];
    return Variant(platform::FromUtf8(id));
  });
}

// Item names of a German plant such as "Kühlwasser3.Pumpe12.Drücke", in random order: texts
// beyond ASCII, which text order reads with the collator's keys and checks against the
// comparison itself.
const Variant& GermanNameList(int32_t rows) {
  static std::map<int32_t, Variant> lists;
  return ListOf(lists, rows, 5, [](std::mt19937& rng, int32_t) {
    std::uniform_int_distribution<int> area(1, 40), unit(1, 60), leaf(0, 5);
    const char16_t* areas[] = {u"K\u00fchlwasser", u"Gie\u00dferei", u"\u00d6lpumpe"};
    const char16_t* leaves[] = {u"Dr\u00fccke",    u"Temperatur", u"F\u00fcllstand",
                                u"Durchflu\u00df", u"Ventil",     u"St\u00f6rung"};
    auto number = [](int n) { return platform::FromUtf8(std::to_string(n)); };
    return Variant(areas[area(rng) % 3] + number(area(rng)) + u".Pumpe" + number(unit(rng)) + u"." +
                   leaves[leaf(rng)]);
  });
}

// Random numbers, integers and doubles mixed.
const Variant& NumberList(int32_t rows) {
  static std::map<int32_t, Variant> lists;
  return ListOf(lists, rows, 11, [](std::mt19937& rng, int32_t i) {
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    std::uniform_int_distribution<int32_t> integer(-1'000'000, 1'000'000);
    return i % 2 == 0 ? Variant::Double(real(rng)) : Variant::Int32(integer(rng));
  });
}

void Run(benchmark::State& state, const Variant& list, int32_t method) {
  platform::RecordingHostSite site;
  for (auto _ : state) {
    CSort sort(site);
    benchmark::DoNotOptimize(sort.Sort(list, -1, method));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

int32_t Rows(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

void BM_SortItemIdsTextOrder(benchmark::State& state) { Run(state, ItemIdList(Rows(state)), 1); }
void BM_SortItemIdsVariantOrder(benchmark::State& state) { Run(state, ItemIdList(Rows(state)), 0); }
void BM_SortGermanNamesTextOrder(benchmark::State& state) {
  Run(state, GermanNameList(Rows(state)), 1);
}
void BM_SortNumbersVariantOrder(benchmark::State& state) { Run(state, NumberList(Rows(state)), 0); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10'000, 100'000, 1'000'000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SortItemIdsTextOrder)->Apply(Sizes);
BENCHMARK(BM_SortItemIdsVariantOrder)->Apply(Sizes);
BENCHMARK(BM_SortGermanNamesTextOrder)->Apply(Sizes);
BENCHMARK(BM_SortNumbersVariantOrder)->Apply(Sizes);

}  // namespace
