// Benchmarks of Browse on generated hierarchical namespaces: time and heap bytes per item, each
// beside a plain allocate-and-fill of the same per-item data measured in the same run, to show
// how far the control is from the bare cost of what it builds, and that it grows linearly.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "automation/SimulationServer.h"
#include "control/OPCItemBrowser.h"
#include "platform/RecordingHostSite.h"
#include "platform/Utf.h"

namespace {

constexpr int64_t kDepth = 3;
constexpr int64_t kFanout = 10;
constexpr int64_t kBranches = 10 * 10 * 10;  // branches at the deepest level, which hold items

// Bytes the heap holds now.
size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The peak resident size of the process so far, in bytes.
int64_t PeakRss() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

// ---- the reference: the same per-item data, allocated and filled with standard containers ----

struct PlainRecord {
  std::u16string id, name, accessRights, dataType, fieldSize, accessPath;
};

struct PlainNode {
  std::u16string text;
  std::u16string image;
  uint32_t parent = 0, first = UINT32_MAX, last = UINT32_MAX, next = UINT32_MAX;
  std::unique_ptr<PlainRecord> record;
};

struct PlainTree {
  std::vector<PlainNode> nodes;
  std::unordered_map<std::u16string, uint32_t> byID;
};

std::u16string Numbered(const char16_t* stem, int64_t n) {
  return stem + platform::FromUtf8(std::to_string(n));
}

uint32_t AddPlainNode(PlainTree& tree, uint32_t parent, std::u16string text, std::u16string image) {
  const auto slot = static_cast<uint32_t>(tree.nodes.size());
  PlainNode& node = tree.nodes.emplace_back();
  node.text = std::move(text);
  node.image = std::move(image);
  node.parent = parent;
  PlainNode& p = tree.nodes[parent];
  if (p.last == UINT32_MAX) {
    p.first = slot;
  } else {
    tree.nodes[p.last].next = slot;
  }
  p.last = slot;
  return slot;
}

// The tree of Sim.Gen.3.10.<itemsPerBranch>: the folders, and each item with its node, its
// six-field record and its dictionary entry under its ID; counts known, so reserved.
void FillPlainTree(PlainTree& tree, int64_t itemsPerBranch) {
  const int64_t items = kBranches * itemsPerBranch;
  tree.nodes.reserve(static_cast<size_t>(items + kBranches + 111));
  tree.byID.reserve(static_cast<size_t>(items));
  tree.nodes.emplace_back().text = u"Sim.Gen";
  for (int64_t a = 1; a <= kFanout; ++a) {
    const uint32_t na = AddPlainNode(tree, 0, Numbered(u"Folder", a), u"imgOrdnerZu_0");
    for (int64_t b = 1; b <= kFanout; ++b) {
      const uint32_t nb = AddPlainNode(tree, na, Numbered(u"Folder", b), u"imgOrdnerZu_0");
      for (int64_t c = 1; c <= kFanout; ++c) {
        const uint32_t nc = AddPlainNode(tree, nb, Numbered(u"Folder", c), u"imgOrdnerZu_0");
        const std::u16string idPath = Numbered(u"Folder", a) + u"." + Numbered(u"Folder", b) +
                                      u"." + Numbered(u"Folder", c) + u".";
        const std::u16string namePath = Numbered(u"Folder", a) + u"\u00FF" +
                                        Numbered(u"Folder", b) + u"\u00FF" +
                                        Numbered(u"Folder", c) + u"\u00FF";
        for (int64_t i = 1; i <= itemsPerBranch; ++i) {
          const std::u16string name = Numbered(u"Item", i);
          const uint32_t ni = AddPlainNode(tree, nc, name, u"imgI4_0");
          auto record = std::make_unique<PlainRecord>();
          record->id = idPath + name;
          record->name = namePath + name;
          record->accessRights = u"3";
          record->dataType = u"3";
          record->fieldSize = u"0";
          tree.byID.emplace(record->id, ni);
          tree.nodes[ni].record = std::move(record);
        }
      }
    }
  }
}

struct Reference {
  double secondsPerItem = 0;
  double heapBytesPerItem = 0;
};

// One fill of the reference, timed and counted.
Reference MeasureReference(int64_t itemsPerBranch) {
  const auto items = static_cast<double>(kBranches * itemsPerBranch);
  auto tree = std::make_unique<PlainTree>();
  const size_t heapBefore = HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  FillPlainTree(*tree, itemsPerBranch);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(tree->nodes.data());
  return {took.count() / items, static_cast<double>(HeapInUse() - heapBefore) / items};
}

// The counters that the reference and Browse share: items, time and heap bytes per item.
void PerItemCounters(benchmark::State& state, int64_t items, double heapPerItem) {
  state.counters["items"] = static_cast<double>(items);
  state.counters["time_per_item"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["heap_bytes_per_item"] = heapPerItem;
}

// The reference alone, with the same counters as the Browse benchmark.
void BM_PlainFillReference(benchmark::State& state) {
  const int64_t items = kBranches * state.range(0);
  double heapPerItem = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<PlainTree>();
    const size_t heapBefore = HeapInUse();
    FillPlainTree(*tree, state.range(0));
    state.PauseTiming();
    heapPerItem = static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(items);
    tree.reset();
    state.ResumeTiming();
  }
  PerItemCounters(state, items, heapPerItem);
}

// ---- Browse ----

// Arg: items per deepest branch; the namespace holds kBranches times as many. The reference is
// filled right before each Browse, and the ratios are those of the last pair.
void BM_BrowseGenerated(benchmark::State& state) {
  const int64_t itemsPerBranch = state.range(0);
  const int64_t items = kBranches * itemsPerBranch;
  const std::u16string progID =
      platform::FromUtf8("Sim.Gen." + std::to_string(kDepth) + "." + std::to_string(kFanout) + "." +
                         std::to_string(itemsPerBranch));
  const automation::ServerFactory factory = automation::SimulationServerFactory();
  Reference reference;
  const int64_t rssBefore = PeakRss();
  double heapPerItem = 0;
  double secondsPerItem = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Right before each Browse, so that both meet the machine in the same state.
    reference = MeasureReference(itemsPerBranch);
    platform::RecordingHostSite site;
    auto control = std::make_unique<OPCItemBrowser>(site, factory);
    control->SetExtent(4800, 3600);
    control->Initialize();
    control->InitProperties();
    control->put_OPCServerProgID(progID);
    control->put_DataStruct(platform::Variant());  // every attribute asked of the server
    const size_t heapBefore = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();

    control->Browse();

    state.PauseTiming();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    secondsPerItem = took.count() / static_cast<double>(items);
    heapPerItem = static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(items);
    if (!site.boxes().empty())
      state.SkipWithError(platform::ToUtf8(site.boxes()[0].prompt).c_str());
    if (control->tvw().count() < items) state.SkipWithError("not every item was read");
    control.reset();
    state.ResumeTiming();
  }
  PerItemCounters(state, items, heapPerItem);
  state.counters["peak_rss_growth_per_item"] =
      static_cast<double>(PeakRss() - rssBefore) / static_cast<double>(items);
  state.counters["ref_time_per_item"] = reference.secondsPerItem;
  state.counters["ref_heap_bytes_per_item"] = reference.heapBytesPerItem;
  state.counters["time_ratio"] = secondsPerItem / reference.secondsPerItem;
  state.counters["heap_ratio"] = heapPerItem / reference.heapBytesPerItem;
}

// Smallest first, so that each size's growth of the peak shows against the one before.
BENCHMARK(BM_PlainFillReference)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_BrowseGenerated)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
