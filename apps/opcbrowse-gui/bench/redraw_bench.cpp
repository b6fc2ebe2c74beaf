// Redraw of the desktop host: a page key and the whole control painted into a 1000 x 760 image,
// on a tree of 1,000,000 items and, as the reference, on one of 1,000 items.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "automation/SimulationServer.h"
#include "control/OPCItemBrowser.h"
#include "host/TreeInput.h"
#include "opcbrowse-gui/ControlPainter.h"
#include "platform/RecordingHostSite.h"

namespace {

// Measures the time for one page key plus a full repaint of the control into an off-screen image.
// A Tree is browsed and expanded once for each size, then PageAndRedraw pages back and forth on
// it. Comparing both sizes shows how far the cost depends on the number of rows in the tree.
constexpr int kWidth = 1000;
constexpr int kHeight = 760;

// A generated namespace read once and fully expanded.
struct Tree {
  explicit Tree(const std::u16string& progID) {
    // The extent is the image size times 15, here 15000 x 11400; the same 15 goes into the paint
    // context below.
    control->SetExtent(kWidth * 15.0f, kHeight * 15.0f);
    control->Initialize();
    control->InitProperties();
    control->put_OPCServerProgID(progID);
    control->put_DataStruct(platform::Variant());
    control->Browse();
    widgets::TreeView& t = control->tvw();
    t.setSelectedItem(t.item(1));
    t.keyDown(widgets::Key::Multiply);
    // Starts from the middle row, which leaves room to page in both directions.
    t.setSelectedItem(t.rows(t.shownRowCount() / 2, 1).front().node);
  }
  // Declared before the control, which is built on it, and therefore destroyed after it.
  platform::RecordingHostSite site;
  std::unique_ptr<OPCItemBrowser> control =
      std::make_unique<OPCItemBrowser>(site, automation::SimulationServerFactory());
};

void PageAndRedraw(benchmark::State& state, Tree& tree) {
  OPCItemBrowser& c = *tree.control;
  gui::Pictures pictures(widgets::ImageList::Standard());
  gui::PaintContext context{pictures, 15, gui::LabelFont(15)};
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  bool forth = true;
  for (auto _ : state) {
    // Alternating directions keep the highlight near its start, so a long run does not reach an
    // end of the tree.
    host::PressKey(c.tvw(), forth ? host::HostKey::PageDown : host::HostKey::PageUp);
    forth = !forth;
    // Made anew in each pass, so its begin and end on the image are part of the measured time.
    QPainter painter(&image);
    gui::PaintControl(painter, c, context);
  }
  state.counters["shown_rows"] = c.tvw().shownRowCount();
}

void BM_GuiPageAndRedraw_1000(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the tree is built once, outside the timed loop.
  static Tree tree(u"Sim.Gen.1.10.100");
  PageAndRedraw(state, tree);
}
void BM_GuiPageAndRedraw_1000000(benchmark::State& state) {
  static Tree tree(u"Sim.Gen.2.100.100");
  PageAndRedraw(state, tree);
}

BENCHMARK(BM_GuiPageAndRedraw_1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiPageAndRedraw_1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication picks its platform; a value the user has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
