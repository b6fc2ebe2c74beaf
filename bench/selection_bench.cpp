// This file implements the benchmarks of the selection and the change sets on generated
// namespaces of 10,000 to 1,000,000 items: a toggle of the root, the pre-selection, DataSelected,
// DataToAdd, DataToRemoveIndex and the pruning passes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/control/TestAccess.h"
#include "automation/Catalog.h"
#include "automation/SimulationServer.h"
#include "platform/RecordingHostSite.h"
#include "platform/Utf.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using platform::Variant;

// A control that has read a generated namespace, kept for all benchmarks of that namespace; the
// benchmarks run in the order registered and each leaves the states the next one expects.
struct Loaded {
  platform::RecordingHostSite site;
  std::unique_ptr<OPCItemBrowser> ctl;
  Variant hostTable;  // every shown item, by ID
  int64_t items = 0;
};

// Namespaces: folders of 100 items, 10 per level (the usual shape), or one level of folders of
// 10 items each (wide: many small folders under one parent).
std::u16string ProgID(int64_t items, bool wide) {
  std::string id = wide ? "Sim.Gen.1." + std::to_string(items / 10) + ".10"
                        : "Sim.Gen." +
                              std::to_string(items == 10'000    ? 2
                                             : items == 100'000 ? 3
                                                                : 4) +
                              ".10.100";
  return platform::FromUtf8(id);
}

Loaded& Load(int64_t items, bool wide) {
  static std::map<std::pair<int64_t, bool>, std::unique_ptr<Loaded>> cache;
  std::unique_ptr<Loaded>& slot = cache[{items, wide}];
  if (slot) return *slot;
  auto loaded = std::make_unique<Loaded>();
  loaded->ctl = std::make_unique<OPCItemBrowser>(
      loaded->site, automation::SimulationServerFactory(std::make_shared<automation::Catalog>()));
  OPCItemBrowser& ctl = *loaded->ctl;
  ctl.SetExtent(4800, 3600);
  ctl.Initialize();
  ctl.InitProperties();
  ctl.put_OPCServerProgID(ProgID(items, wide));
  ctl.put_DataStruct(Variant());
  ctl.Browse();
  const auto& nodes = Access::ItemNodes(ctl);
  platform::SafeArray table(platform::VarType::Variant,
                            {{0, 6}, {0, static_cast<int32_t>(nodes.count())}});
  int32_t column = 0;
  nodes.forEach([&](const Variant& key, const widgets::Node&) { table.set(0, column++, key); });
  loaded->hostTable = Variant(std::move(table));
  loaded->items = static_cast<int64_t>(nodes.count());
  return *(cache[{items, wide}] = std::move(loaded));
}

void Finish(benchmark::State& state, const Loaded& loaded) {
  state.SetItemsProcessed(state.iterations() * loaded.items);
  state.counters["items"] = static_cast<double>(loaded.items);
}

void BM_RootToggle(benchmark::State& state) {
  Loaded& loaded = Load(state.range(0), false);
  widgets::Node root = Access::Root(*loaded.ctl);
  for (auto _ : state) Access::ToggleNodeState(*loaded.ctl, root);
  Finish(state, loaded);
}

// Every shown item held by the host; the states written are the same in every run.
void BM_Preselect(benchmark::State& state) {
  Loaded& loaded = Load(state.range(0), state.range(1) != 0);
  loaded.ctl->put_Data(loaded.hostTable);
  for (auto _ : state) benchmark::DoNotOptimize(Access::SelectExistsItems(*loaded.ctl));
  Finish(state, loaded);
}

// Bytes the heap holds now.
size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap bytes per column that one reading of an item table adds: the table's cells and what
// they do not share with the records.
template <class Read>
void CountBytesPerColumn(benchmark::State& state, Read read) {
  const size_t before = HeapInUse();
  const Variant table = read();
  const size_t after = HeapInUse();
  const int32_t columns = table.isArray() ? table.asArray().ubound(2) + 1 : 0;
  if (columns == 0) state.SkipWithError("no columns");
  state.counters["heap_bytes_per_column"] =
      static_cast<double>(after - before) / static_cast<double>(std::max(columns, 1));
}

// Every item ticked; the host holds none, so DataToAdd copies every column.
void BM_DataSelected(benchmark::State& state) {
  Loaded& loaded = Load(state.range(0), false);
  loaded.ctl->put_Data(loaded.hostTable);
  Access::SelectExistsItems(*loaded.ctl);
  Access::DropSelectedAndToAdd(*loaded.ctl);
  CountBytesPerColumn(state, [&] { return loaded.ctl->get_DataSelected(); });
  for (auto _ : state) benchmark::DoNotOptimize(loaded.ctl->get_DataSelected());
  Finish(state, loaded);
}

void BM_DataToAdd(benchmark::State& state) {
  Loaded& loaded = Load(state.range(0), false);
  loaded.ctl->put_Data(loaded.hostTable);
  Access::SelectExistsItems(*loaded.ctl);
  Access::DropSelectedAndToAdd(*loaded.ctl);
  loaded.ctl->get_DataSelected();  // stored, so that the reading below adds DataToAdd alone
  CountBytesPerColumn(state, [&] { return loaded.ctl->get_DataToAdd(); });
  for (auto _ : state) benchmark::DoNotOptimize(loaded.ctl->get_DataToAdd());
  Finish(state, loaded);
}

// Every item cleared and held by the host: the index list sorts every key.
void BM_DataToRemoveIndex(benchmark::State& state) {
  Loaded& loaded = Load(state.range(0), false);
  OPCItemBrowser& ctl = *loaded.ctl;
  Access::ItemNodes(ctl).forEach([&](const Variant& key, const widgets::Node&) {
    Access::AddHostItem(ctl, key, std::make_shared<CItemInfo>());
  });
  widgets::Node root = Access::Root(ctl);
  while (root.image() != u"imgOrdnerZu_0") Access::ToggleNodeState(ctl, root);  // 2, 1, 0
  ctl.get_DataToRemove();
  for (auto _ : state) benchmark::DoNotOptimize(ctl.get_DataToRemoveIndex());
  Finish(state, loaded);
}

// The ten passes over a tree without empty folders: ten full walks that remove nothing.
void BM_Pruning(benchmark::State& state) {
  Loaded& loaded = Load(state.range(0), false);
  for (auto _ : state) benchmark::DoNotOptimize(Access::RemoveAllEmptyNodes(*loaded.ctl));
  Finish(state, loaded);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10'000, 100'000, 1'000'000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

void SizesAndShapes(benchmark::internal::Benchmark* b) {
  for (int64_t wide : {0, 1}) {
    for (int64_t n : {10'000, 100'000, 1'000'000}) b->Args({n, wide});
  }
  b->ArgNames({"items", "wide"});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RootToggle)->Apply(Sizes);
BENCHMARK(BM_Preselect)->Apply(SizesAndShapes);
BENCHMARK(BM_DataSelected)->Apply(Sizes);
BENCHMARK(BM_DataToAdd)->Apply(Sizes);
BENCHMARK(BM_DataToRemoveIndex)->Apply(Sizes);
BENCHMARK(BM_Pruning)->Apply(Sizes);

}  // namespace
