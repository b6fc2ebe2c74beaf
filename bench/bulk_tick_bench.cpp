// This file implements the benchmark of ticking and clearing every match of the find line at
// once (a / A) against a Space on a folder of as many items, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BrowsedControl.h"
#include "host/Find.h"
#include "host/TreeItems.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Arg: the namespace's depth; 10 folders a level and 100 items a folder, so that depth 3 holds
// 100,000 items. The matches are every item ("Item" is in each item's text and no folder's),
// spread over the folders as a find of a common word gives them. The reference is the root,
// the one folder above as many items, ticked and cleared by two Spaces.
void BM_TickEveryMatch(benchmark::State& state) {
  BrowsedControl tree(u"Sim.Gen." + std::u16string(1, char16_t(u'0' + state.range(0))) + u".10.100",
                      6000, 7000);
  OPCItemBrowser& control = *tree.control;
  widgets::TreeView& tvw = control.tvw();
  host::Finder finder;
  finder.search(tvw, u"Item");
  const widgets::Node root = host::WalkTree(tvw).nodes.front();
  double matchesSeconds = 0, folderSeconds = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    host::ToggleAsUser(tvw, root);
    host::ToggleAsUser(tvw, root);
    folderSeconds += Seconds(start);
    start = Clock::now();
    int32_t ticked = finder.selectAll(control, true);
    int32_t cleared = finder.selectAll(control, false);
    matchesSeconds += Seconds(start);
    if (ticked != int32_t(finder.matches().size()) || cleared != ticked) {
      state.SkipWithError("not every match was ticked and cleared");
    }
  }
  const double rounds = double(state.iterations());
  state.counters["matches"] = double(finder.matches().size());
  state.counters["matches_ms"] = matchesSeconds / rounds * 1e3;
  state.counters["folder_ms"] = folderSeconds / rounds * 1e3;
  state.counters["time_ratio"] = matchesSeconds / folderSeconds;
}
BENCHMARK(BM_TickEveryMatch)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
