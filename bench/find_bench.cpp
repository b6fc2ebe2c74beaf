// This file implements the benchmarks of the host's find on a tree of 1,000,000 items: a search
// over every node's text and item ID, and the move to the next match.
#include <benchmark/benchmark.h>

#include <memory>

#include "BrowsedControl.h"
#include "host/Find.h"

namespace {

// 10,000 folders of 100 items each, four levels deep, read once.
BrowsedControl& Tree() {
  static BrowsedControl tree(u"Sim.Gen.4.10.100", 6000, 7000);
  return tree;
}

// A pattern that a user types, as the find line searches again at each key: found in few nodes
// ("Item77": 10,000), in every item ID ("folder": the IDs hold the folder path), or nowhere.
void BM_FindOverAllNodes(benchmark::State& state, const char16_t* pattern) {
  widgets::TreeView& t = Tree().control->tvw();
  host::Finder finder;
  finder.search(t, u"x");  // the tree read once, as the first key of the find line does
  for (auto _ : state) {
    finder.search(t, pattern);
    benchmark::DoNotOptimize(finder.matches().size());
  }
  state.counters["nodes"] = t.count();
  state.counters["matches"] = double(finder.matches().size());
}
BENCHMARK_CAPTURE(BM_FindOverAllNodes, few, u"Item77")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindOverAllNodes, every_id, u"folder")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindOverAllNodes, none, u"no such node")->Unit(benchmark::kMillisecond);

// The first key of the find line: the tree's texts and IDs read, then searched. The finder is
// let go outside the timing, as the user does not wait for that.
void BM_FirstSearch(benchmark::State& state) {
  widgets::TreeView& t = Tree().control->tvw();
  for (auto _ : state) {
    auto finder = std::make_unique<host::Finder>();
    finder->search(t, u"Item77");
    benchmark::DoNotOptimize(finder->matches().size());
    state.PauseTiming();
    finder.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// n: the next match highlighted, its folders opened.
void BM_NextMatch(benchmark::State& state) {
  widgets::TreeView& t = Tree().control->tvw();
  host::Finder finder;
  finder.search(t, u"Item77");
  for (auto _ : state) benchmark::DoNotOptimize(finder.next(t));
}
BENCHMARK(BM_NextMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
