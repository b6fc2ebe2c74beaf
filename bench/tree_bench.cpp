// This file implements the benchmarks of the tree view: building, indexes, pruning and rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "widgets/TreeView.h"

namespace {

using widgets::Node;
using widgets::Relationship;
using widgets::TreeView;

std::u16string Name(const char16_t* prefix, int64_t number) {
  std::string digits = std::to_string(number);
  return prefix + std::u16string(digits.begin(), digits.end());
}

// How the items are spread over the folders: in turn (each folder's children lie far apart in
// memory), or folder by folder, as a Browse adds them.
enum class Spread { InTurn, FolderByFolder };

// A root with n / 300 folders (at least 10) and n items spread over them; texts in scrambled
// order so that sorted parents really sort.
Node Build(TreeView& tree, int64_t n, bool sorted, Spread spread = Spread::InTurn) {
  tree.setSorted(sorted);
  Node root = tree.add(Node(), Relationship::Last, u"Server", u"imgOrdnerZu_0");
  root.setSorted(sorted);
  int64_t folderCount = std::max<int64_t>(10, n / 300);
  std::vector<Node> folders;
  for (int64_t f = 0; f < folderCount; ++f) {
    folders.push_back(tree.add(root, Relationship::Child, Name(u"Folder", f * 7919 % folderCount),
                               u"imgOrdnerZu_0"));
    folders.back().setSorted(sorted);
  }
  for (int64_t i = 0; i < n; ++i) {
    const int64_t folder = spread == Spread::InTurn ? i % folderCount : i * folderCount / n;
    tree.add(folders[folder], Relationship::Child, Name(u"Item", i * 104729 % n), u"imgI4_0",
             u"imgI4_0");
  }
  return root;
}

// Reading each folder's first child afterwards puts every child in its place, also where a
// sorted parent's order is set only when it is read.
void BM_TreeAdd(benchmark::State& state) {
  for (auto _ : state) {
    TreeView tree(&widgets::ImageList::Standard());
    Node root = Build(tree, state.range(0), state.range(1) != 0);
    int64_t firsts = 0;
    for (Node f = root.child(); !f.isNothing(); f = f.next()) firsts += f.child().index();
    benchmark::DoNotOptimize(firsts);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeReadEveryIndex(benchmark::State& state) {
  TreeView tree(&widgets::ImageList::Standard());
  Build(tree, state.range(0), false);
  for (auto _ : state) {
    int64_t sum = 0;
    for (Node n : tree) sum += n.index();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * tree.count());
}

// Like a pruning pass: collect the nodes to remove in a walk, then remove each by its Index as
// read at that moment; first all items, then the folders they left empty. The tree is built as a
// Browse builds it, each folder's items one after another.
void BM_TreePrune(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TreeView tree(&widgets::ImageList::Standard());
    Node root = Build(tree, state.range(0), false, Spread::FolderByFolder);
    state.ResumeTiming();
    std::vector<Node> collected;
    for (Node f = root.child(); !f.isNothing(); f = f.next()) {
      for (Node item = f.child(); !item.isNothing(); item = item.next()) collected.push_back(item);
    }
    for (const Node& n : collected) tree.remove(n.index());
    collected.clear();
    for (Node f = root.child(); !f.isNothing(); f = f.next()) collected.push_back(f);
    for (const Node& n : collected) tree.remove(n.index());
    benchmark::DoNotOptimize(tree.count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A flat namespace: every item directly under one expanded root; a host scrolls through it.
void BM_TreeRowsOfAFlatList(benchmark::State& state) {
  TreeView tree(&widgets::ImageList::Standard());
  Node root = tree.add(Node(), Relationship::Last, u"Server", u"imgOrdnerZu_0");
  root.setSorted(true);
  for (int64_t i = 0; i < state.range(0); ++i) {
    tree.add(root, Relationship::Child, Name(u"Item", i * 104729 % state.range(0)), u"imgI4_0");
  }
  root.setExpanded(true);
  int32_t first = 0;
  for (auto _ : state) {
    first = (first + 7919) % tree.shownRowCount();
    benchmark::DoNotOptimize(tree.rows(first, 50));
  }
}

BENCHMARK(BM_TreeAdd)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1}})
    ->ArgNames({"nodes", "sorted"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeReadEveryIndex)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreePrune)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRowsOfAFlatList)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
