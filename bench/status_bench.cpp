// This file implements the benchmarks of the terminal host's status counts on a tree of
// 1,000,000 items (a key press that changes nothing, one that ticks an item, one that ticks a
// folder of 100 items, each with the redraw of a 100 x 30 screen with the panels), the counts'
// rebuild after a Browse, and the cost of drawing the progress while Browse reads, as the ratio
// of a watched read to a plain one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BrowsedControl.h"
#include "host/Counts.h"
#include "host/ServerWatch.h"
#include "host/TreeInput.h"
#include "host/TreeItems.h"
#include "opcbrowse/Screen.h"
#include "platform/RecordingHostSite.h"

namespace {

constexpr int kCols = 100;
constexpr int kRows = 30;

opcbrowse::UiState Panels() {
  opcbrowse::UiState ui;
  ui.panels = true;
  ui.colour = true;
  return ui;
}

// 10,000 folders of 100 items each; the host holds every tenth item.
struct MillionItems : BrowsedControl {
  MillionItems()
      : BrowsedControl(u"Sim.Gen.4.10.100", opcbrowse::ControlExtent(kCols, kRows, Panels()).width,
                       opcbrowse::ControlExtent(kCols, kRows, Panels()).height) {
    std::vector<platform::Variant> held;
    for (widgets::Node node : control->tvw()) {
      const CItemInfo* item = host::ItemOf(node);
      if (item != nullptr && (node.index() % 10) == 0) held.push_back(platform::Variant(item->ID));
    }
    control->put_Data(HostTable(held));
    control->Browse();
    counter.rebuild(*control, control->get_Data());
  }
  static platform::Variant HostTable(const std::vector<platform::Variant>& ids);
  host::StatusCounter counter;
};

// A host table of the given item IDs (the other rows empty, so each differs from the server's).
platform::Variant MillionItems::HostTable(const std::vector<platform::Variant>& ids) {
  platform::SafeArray table(platform::VarType::Variant,
                            {{0, 6}, {0, static_cast<int32_t>(ids.size())}});
  for (int32_t j = 0; j < static_cast<int32_t>(ids.size()); ++j) table.set(0, j, ids[j]);
  return platform::Variant(std::move(table));
}

MillionItems& Tree() {
  static MillionItems tree;
  return tree;
}

// One input, the counts brought up to date, the screen drawn.
template <typename Input>
void PressAndRedraw(benchmark::State& state, Input input) {
  MillionItems& m = Tree();
  widgets::TreeView& t = m.control->tvw();
  opcbrowse::UiState ui = Panels();
  ui.marks = &m.counter;
  for (auto _ : state) {
    if (input(t)) m.counter.invalidate();  // the control raised Change
    ui.counts = m.counter.counts();
    benchmark::DoNotOptimize(opcbrowse::Render(*m.control, ui, kCols, kRows));
  }
  state.counters["items"] = 1e6;
}

void BM_ArrowKeyWithCounts(benchmark::State& state) {
  bool down = true;
  PressAndRedraw(state, [&](widgets::TreeView& t) {
    host::PressKey(t, (down = !down) ? host::HostKey::Down : host::HostKey::Up);
    return false;
  });
}

void BM_SpaceOnItemWithCounts(benchmark::State& state) {
  widgets::TreeView& t = Tree().control->tvw();
  widgets::Node item = t.item(t.count() / 2);
  while (item.children() > 0) item = item.child();
  t.setSelectedItem(item);
  PressAndRedraw(state, [](widgets::TreeView& tvw) {
    host::TypeCharacter(tvw, U' ');
    return true;
  });
}

void BM_SpaceOnFolderWithCounts(benchmark::State& state) {
  widgets::TreeView& t = Tree().control->tvw();
  widgets::Node item = t.item(t.count() / 2);
  while (item.children() > 0) item = item.child();
  t.setSelectedItem(item.parent());
  PressAndRedraw(state, [](widgets::TreeView& tvw) {
    host::TypeCharacter(tvw, U' ');
    return true;
  });
}

// The host's whole share of a tick of the root (every item's state read again), without the
// control's own toggle.
void BM_RecountAll(benchmark::State& state) {
  MillionItems& m = Tree();
  for (auto _ : state) {
    m.counter.invalidate();
    benchmark::DoNotOptimize(m.counter.counts());
  }
}

// Once per Browse: the items, the host's keys and the attributes that differ.
void BM_CountsRebuild(benchmark::State& state) {
  MillionItems& m = Tree();
  host::StatusCounter counter;
  for (auto _ : state) counter.rebuild(*m.control, m.control->get_Data());
}

BENCHMARK(BM_ArrowKeyWithCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpaceOnItemWithCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpaceOnFolderWithCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecountAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountsRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Browse of 1,000,000 items, plain (arg 0) or with every server call watched and the screen
// drawn at most ten times a second as the terminal host does (arg 1); the ratio of the two is
// what drawing the progress costs.
void BM_BrowseProgress(benchmark::State& state) {
  platform::RecordingHostSite site;
  OPCItemBrowser* drawn = nullptr;
  auto last = std::chrono::steady_clock::now();
  uint32_t calls = 0;
  int64_t draws = 0;
  automation::ServerFactory servers = automation::SimulationServerFactory();
  if (state.range(0) != 0) {
    servers = host::WatchedServers(servers, [&] {
      if (++calls % 64 != 0) return;
      auto now = std::chrono::steady_clock::now();
      if (now - last < std::chrono::milliseconds(100)) return;
      last = now;
      ++draws;
      benchmark::DoNotOptimize(opcbrowse::Render(*drawn, Panels(), kCols, kRows));
    });
  }
  OPCItemBrowser control(site, servers);
  drawn = &control;
  opcbrowse::Extent e = opcbrowse::ControlExtent(kCols, kRows, Panels());
  control.SetExtent(e.width, e.height);
  control.Initialize();
  control.InitProperties();
  control.put_OPCServerProgID(u"Sim.Gen.4.10.100");
  control.put_DataStruct(platform::Variant());
  for (auto _ : state) control.Browse();
  state.counters["draws"] = double(draws) / double(state.iterations());
}
BENCHMARK(BM_BrowseProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
