// This file implements the benchmarks of reading big files: the peak memory of reading a host
// item table (CSV, JSON) and a namespace file of 1,000,000 items, good or failing at its last
// item, as a ratio to the memory of what a good read builds, measured in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "automation/NamespaceFile.h"
#include "host/ItemFiles.h"
#include "platform/ComError.h"

namespace {

constexpr int kItems = 1'000'000;
constexpr int kPerBranch = 1000;

// The process's resident memory ("VmRSS:") or its peak since the last reset ("VmHWM:").
size_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stoull(line.substr(field.size())) * 1024;
  }
  return 0;
}

size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Gives free memory back and starts a new peak at the resident memory of now.
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The file of that name, written by `write` the first time it is asked for.
std::filesystem::path BenchFile(const std::string& name,
                                const std::function<void(std::ostream&)>& write) {
  auto file = std::filesystem::temp_directory_path() /
              ("oib_bench_" + std::to_string(getpid()) + "_" + name);
  if (!std::filesystem::exists(file)) {
    std::ofstream out(file);
    write(out);
  }
  return file;
}

std::string ItemID(int i) {
  return "Area 1.Unit " + std::to_string(i / kPerBranch) + ".Tank" + std::to_string(i);
}

// The files; `broken` spoils the last item.
std::filesystem::path CsvTable(bool broken) {
  return BenchFile(broken ? "broken.csv" : "good.csv", [&](std::ostream& out) {
    out << "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n";
    for (int i = 0; i < kItems; ++i) {
      out << ItemID(i) << ",Tank" << i << ",VT_R8,R,0,PLC1"
          << (broken && i == kItems - 1 ? ",x" : "") << "\n";
    }
  });
}

std::filesystem::path JsonTable(bool broken) {
  return BenchFile(broken ? "broken.json" : "good.json", [&](std::ostream& out) {
    out << "[";
    for (int i = 0; i < kItems; ++i) {
      out << (i ? ",\n" : "") << R"({"ItemID": ")" << ItemID(i) << R"(", "Name": "Tank)" << i
          << R"(", "DataType": "VT_R8", "AccessRights": "R", "FieldSize": 0, ")"
          << (broken && i == kItems - 1 ? "Path" : "AccessPath") << R"(": "PLC1"})";
    }
    out << "]\n";
  });
}

std::filesystem::path NamespaceFile(bool broken) {
  return BenchFile(broken ? "broken-ns.json" : "good-ns.json", [&](std::ostream& out) {
    out << R"({"organization": "hierarchical", "branches": [)";
    for (int b = 0; b < kItems / kPerBranch; ++b) {
      out << (b ? ",\n" : "") << R"({"name": "Unit )" << b << R"(", "leaves": [)";
      for (int i = 0; i < kPerBranch; ++i) {
        bool last = broken && b == kItems / kPerBranch - 1 && i == kPerBranch - 1;
        out << (i ? ", " : "") << R"({"name": "Tank)" << b * kPerBranch + i << R"(", "type": )"
            << (last ? "\"x\"" : "5") << R"(, "rights": 3, "value": 1.5})";
      }
      out << "]}";
    }
    out << "]}\n";
  });
}

// Reads the file, keeping what it builds until the memory is measured; a failure builds nothing.
using Read = std::function<std::shared_ptr<void>(const std::filesystem::path&)>;

std::shared_ptr<void> ReadTable(const std::filesystem::path& file) {
  return std::make_shared<platform::Variant>(host::ReadItemTable(file));
}

std::shared_ptr<void> ReadNamespace(const std::filesystem::path& file) {
  return std::const_pointer_cast<automation::Namespace>(automation::LoadNamespaceFile(file));
}

struct Measure {
  size_t peak = 0, kept = 0;
};

Measure ReadMeasured(const Read& read, const std::filesystem::path& file) {
  ResetPeak();
  const size_t rss = StatusBytes("VmRSS:"), heap = HeapInUse();
  Measure m;
  try {
    std::shared_ptr<void> built = read(file);
    m.kept = HeapInUse() - heap;
    m.peak = StatusBytes("VmHWM:") - rss;
  } catch (const platform::ComError&) {
    m.peak = StatusBytes("VmHWM:") - rss;
  }
  return m;
}

// Reports the peak of reading `file` against what reading `good` builds.
void PeakOfReading(benchmark::State& state, const Read& read,
                   const std::function<std::filesystem::path(bool)>& file) {
  const bool broken = state.range(0) != 0;
  const std::filesystem::path good = file(false), measured = file(broken);
  Measure m;
  size_t built = 0;
  for (auto _ : state) {
    built = ReadMeasured(read, good).kept;
    m = ReadMeasured(read, measured);
  }
  state.counters["built_MiB"] = double(built) / (1 << 20);
  state.counters["peak_MiB"] = double(m.peak) / (1 << 20);
  state.counters["peak_per_built"] = double(m.peak) / double(built);
}

void BM_PeakCsvTable(benchmark::State& state) { PeakOfReading(state, ReadTable, CsvTable); }
void BM_PeakJsonTable(benchmark::State& state) { PeakOfReading(state, ReadTable, JsonTable); }
void BM_PeakNamespaceFile(benchmark::State& state) {
  PeakOfReading(state, ReadNamespace, NamespaceFile);
}

// Argument 0: a good file; 1: one that fails at its last item.
BENCHMARK(BM_PeakCsvTable)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakJsonTable)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakNamespaceFile)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
