// Benchmarks of Browse on generated hierarchical namespaces: time and memory per item, to show
// that reading grows linearly with the number of items.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <string>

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

// Arg: items per deepest branch; the namespace holds kBranches times as many.
void BM_BrowseGenerated(benchmark::State& state) {
  const int64_t itemsPerBranch = state.range(0);
  const int64_t items = kBranches * itemsPerBranch;
  const std::u16string progID =
      platform::FromUtf8("Sim.Gen." + std::to_string(kDepth) + "." + std::to_string(kFanout) + "." +
                         std::to_string(itemsPerBranch));
  const automation::ServerFactory factory = automation::SimulationServerFactory();
  const int64_t rssBefore = PeakRss();
  double heapPerItem = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::RecordingHostSite site;
    auto control = std::make_unique<OPCItemBrowser>(site, factory);
    control->SetExtent(4800, 3600);
    control->Initialize();
    control->InitProperties();
    control->put_OPCServerProgID(progID);
    control->put_DataStruct(platform::Variant());  // every attribute asked of the server
    const size_t heapBefore = HeapInUse();
    state.ResumeTiming();

    control->Browse();

    state.PauseTiming();
    heapPerItem = static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(items);
    if (!site.boxes().empty())
      state.SkipWithError(platform::ToUtf8(site.boxes()[0].prompt).c_str());
    if (control->tvw().count() < items) state.SkipWithError("not every item was read");
    control.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["time_per_item"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["heap_bytes_per_item"] = heapPerItem;
  state.counters["peak_rss_growth_per_item"] =
      static_cast<double>(PeakRss() - rssBefore) / static_cast<double>(items);
}

// Smallest first, so that each size's growth of the peak shows against the one before.
BENCHMARK(BM_BrowseGenerated)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
