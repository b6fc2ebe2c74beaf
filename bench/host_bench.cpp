// Responsiveness of the terminal browser on a namespace of 1,000,000 items: after Browse, a key
// press (or a tick) and the redraw of a 100 x 30 screen.
#include <benchmark/benchmark.h>

#include "BrowsedControl.h"
#include "host/TreeInput.h"
#include "opcbrowse/Screen.h"

namespace {

constexpr int kCols = 100;
constexpr int kRows = 30;

// 100 x 100 folders of 100 items each, read once and fully expanded (1,010,101 shown rows).
struct MillionItems : BrowsedControl {
  MillionItems()
      : BrowsedControl(u"Sim.Gen.2.100.100", opcbrowse::ControlExtent(kCols, kRows).width,
                       opcbrowse::ControlExtent(kCols, kRows).height) {
    widgets::TreeView& t = control->tvw();
    t.setSelectedItem(t.item(1));
    t.keyDown(widgets::Key::Multiply);
  }
};

MillionItems& Tree() {
  static MillionItems tree;
  return tree;
}

// One key, then the whole screen drawn; the key alternates with its opposite so that the
// highlight stays in the middle of the million rows.
void KeyAndRender(benchmark::State& state, host::HostKey key, host::HostKey back) {
  OPCItemBrowser& c = *Tree().control;
  widgets::TreeView& t = c.tvw();
  t.setSelectedItem(t.rows(t.shownRowCount() / 2, 1).front().node);
  opcbrowse::UiState ui;
  bool forth = true;
  for (auto _ : state) {
    host::PressKey(t, forth ? key : back);
    forth = !forth;
    benchmark::DoNotOptimize(opcbrowse::Render(c, ui, kCols, kRows));
  }
  state.counters["shown_rows"] = t.shownRowCount();
}

void BM_ArrowDownAndRedraw(benchmark::State& state) {
  KeyAndRender(state, host::HostKey::Down, host::HostKey::Up);
}
void BM_PageDownAndRedraw(benchmark::State& state) {
  KeyAndRender(state, host::HostKey::PageDown, host::HostKey::PageUp);
}
void BM_EndHomeAndRedraw(benchmark::State& state) {
  KeyAndRender(state, host::HostKey::End, host::HostKey::Home);
}

// Space on an item: the toggle, the recomputed folders above it, Change, and the redraw.
void BM_SpaceOnItemAndRedraw(benchmark::State& state) {
  OPCItemBrowser& c = *Tree().control;
  widgets::TreeView& t = c.tvw();
  t.setSelectedItem(t.rows(t.shownRowCount() / 2, 1).front().node);
  opcbrowse::UiState ui;
  for (auto _ : state) {
    host::TypeCharacter(t, U' ');
    benchmark::DoNotOptimize(opcbrowse::Render(c, ui, kCols, kRows));
  }
}

BENCHMARK(BM_ArrowDownAndRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDownAndRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndHomeAndRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpaceOnItemAndRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
