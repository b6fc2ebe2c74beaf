// The desktop browser's window on the demo server, and an answerer of its message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "automation/SimulationServer.h"
#include "host/TreeInput.h"
#include "host/TreeItems.h"
#include "opcbrowse-gui/MainWindow.h"

// Failure messages show texts as texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// Answers each message box that opens, with the next of the given buttons (then the box's
// default button), and records what the box showed.
class BoxAnswerer {
 public:
  struct Shown {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
  };

  explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
      : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
  }

  // Runs while a box is open, before it is answered.
  std::function<void(QMessageBox&)> whileOpen;
  std::vector<Shown> shown;

 private:
  void poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == last_) return;
    last_ = box;
    Shown s{box->windowTitle(), box->text(), {}, {}};
    for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
    if (box->defaultButton() != nullptr) s.defaultButton = box->defaultButton()->text();
    shown.push_back(s);
    if (whileOpen) whileOpen(*box);
    QAbstractButton* answer = box->defaultButton();
    if (!answers_.empty()) {
      answer = box->button(answers_.front());
      answers_.pop_front();
    }
    ASSERT_NE(answer, nullptr);
    answer->click();
  }

  std::deque<QMessageBox::StandardButton> answers_;
  QPointer<QMessageBox> last_;
  QTimer timer_;
};

// Counts the paint events of the widgets it filters.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class GuiFixture : public ::testing::Test {
 protected:
  // Each test starts from a window that remembers nothing.
  void SetUp() override { QSettings().clear(); }

  // The demo server with the demo host table, German texts.
  static host::Options Demo() {
    host::Options o;
    o.progID = u"Sim.Demo.1";
    o.itemsFile = OIB_SOURCE_DIR "/data/hosts/demo-items.csv";
    o.language = resources::Language::German();
    return o;
  }

  // The window shown, its control browsed; every Change counted in `changes`.
  void Open(host::Options options = Demo(), bool browse = true,
            automation::ServerFactory servers = automation::SimulationServerFactory()) {
    window = std::make_unique<gui::MainWindow>(options, std::move(servers));
    window->view()->setFixedSize(420, 340);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QObject::connect(&window->site(), &gui::GuiHostSite::changed, [this] { ++changes; });
    if (browse) window->browse(false);
  }

  widgets::TreeView& tvw() { return window->control().tvw(); }

  // The node at the path of texts below the root "Sim.Demo.1".
  widgets::Node Node(std::initializer_list<std::u16string> path) {
    std::u16string full = u"Sim.Demo.1";
    for (const std::u16string& part : path) full += tvw().pathSeparator() + part;
    for (widgets::Node node : tvw()) {
      if (node.fullPath() == full) return node;
    }
    ADD_FAILURE() << "no node " << QString::fromStdU16String(full).toStdString();
    return {};
  }

  // The pixel of the view in the middle of a part of the node's row.
  QPoint PointOf(const widgets::Node& node, host::NodePart part) {
    auto [x, y] = host::PointOf(tvw(), node, part);
    window->view()->repaint();
    return window->view()->widgetPoint(x, y);
  }

  void Click(const widgets::Node& node, host::NodePart part) {
    QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier, PointOf(node, part));
  }

  std::unique_ptr<gui::MainWindow> window;
  int changes = 0;
};
