// The desktop browser's window: the control in the middle, a menu and a toolbar for the host's
// files and commands, a find bar, a details panel for the highlighted node, a log pane and the
// counts of the change sets in the status bar. Its size, place and docks are remembered
// (QSettings).
#pragma once

#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <filesystem>
#include <memory>
#include <optional>

#include "automation/OPCServer.h"
#include "control/OPCItemBrowser.h"
#include "host/BrowseStep.h"
#include "host/Counts.h"
#include "host/Find.h"
#include "host/LiveValue.h"
#include "host/Options.h"
#include "opcbrowse-gui/ControlView.h"
#include "opcbrowse-gui/GuiHostSite.h"
#include "opcbrowse-gui/WindowTexts.h"
#include "opcua/Security.h"
#include "platform/ComError.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"

namespace gui {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Reads the host item table and the settings file the options name, before anything is shown:
  // a bad file is a platform::ComError naming the file, the line and the fault. Then creates the
  // control and runs its lifecycle with the options' properties.
  MainWindow(host::Options options, automation::ServerFactory servers);
  ~MainWindow() override;

  OPCItemBrowser& control() { return *control_; }
  ControlView* view() const { return view_; }
  GuiHostSite& site() { return *site_; }
  QLineEdit* findField() const { return findField_; }
  QWidget* findBar() const { return findBar_; }
  QLabel* findPlace() const { return findPlace_; }
  QDockWidget* detailsPanel() const { return details_; }
  QDockWidget* logPanel() const { return log_; }
  QString logText() const { return logText_->toPlainText(); }
  // The permanent count fields of the status bar, two spaces apart.
  QString countsText() const;
  // The text of the details panel's row with this label: the server's value (column 1) or the
  // host's beside it (column 2); "" without such a row.
  QString detail(const QString& label, int column = 1) const;
  bool changedSinceSave() const { return changedSinceSave_; }
  // What the last saving of the change sets wrote, for the line printed on exit ("" before).
  const std::string& summary() const { return summary_; }
  // True once the user quit while Browse went on: nothing was written.
  bool abandoned() const { return abandoned_; }

  /// \name The commands of the menu, also for tests; failures are shown as message boxes.
  /// @{
  // Browse; with keepTicks the selection, the open folders and the highlight are given back, also
  // after Browses in between that left no tree, as long as the server is the one they were made
  // on. Another server (ProgID or computer) starts afresh from the host's items, as the first
  // Browse did. The status bar and the log say what came of it.
  void browse(bool keepTicks);
  // The first Browse, once the window has been painted.
  void browseOnceShown();
  // Makes the server (a ProgID or an opc.tcp:// URL) the control's, keeps it among the recent
  // ones and browses it. New security options (an endpoint chosen in the connect dialog) take
  // effect on a new connection, which starts from the host's items.
  void connectTo(const QString& server,
                 std::optional<opcua::SecurityOptions> security = std::nullopt);
  // The security options that the server factory reads for each connection it makes, which a
  // chosen endpoint changes.
  void useSecurity(std::shared_ptr<opcua::SecurityOptions> security) {
    security_ = std::move(security);
  }
  const opcua::SecurityOptions& security() const { return *security_; }
  // Reads a host item table and browses with it.
  bool openItems(const std::filesystem::path& file);
  // Writes the change sets to the file (CSV or JSON by its extension).
  bool saveChanges(const std::filesystem::path& file);
  // Writes the persisted properties to the settings file and reads them back, so that the
  // language of the texts follows.
  bool saveSettings(const std::filesystem::path& file);
  // The actions of the tree's context menu for the node at a point of the view (else for the
  // highlighted node); none without a node.
  QList<QAction*> nodeActions(QPoint viewPoint);
  // Copies the highlighted item's ID (a folder's path) to the clipboard.
  void copyItemID();
  /// @}

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void createActions();
  void createFindBar();
  void createDetails();
  void createLog();
  void createCounts();
  void createHelp();
  void retranslate();
  // Qt's own texts (standard buttons, file dialogs) in the language of the control's texts.
  void translateQt();
  void restoreLayout();
  void keepInsideScreen();
  // Paints what waits to be painted and answers the close button while Browse reads, at most
  // every few hundredths of a second.
  void keepDrawn();
  void log(const QString& text);
  void showCounts();
  void showDetails();
  void readLiveValue();
  void showFind();
  void setBusy(bool busy);
  void refreshSoon() { refreshTimer_.start(0); }
  void refresh();
  // In the status bar (an event of the control's that failed), or as a dialog (a file).
  void showFailure(const QString& text);
  void warnOf(const platform::ComError& e);
  // Runs a command on the tree; its failure is shown, not thrown into the event loop. Then the
  // window follows the tree.
  template <typename Action>
  void guarded(Action&& action);
  void showTopLevel();
  void followOutcome(host::BrowseOutcome outcome, const std::u16string& server, double seconds);
  void search();
  void tickMatches();
  void showNodeMenu(QPoint viewPoint);
  bool saveChangesInteractively(bool askForFile);
  void editSettings();
  void saveSettingsInteractively();
  void openItemsInteractively();
  void connectInteractively();
  void showKeys();
  void showAbout();
  bool mayQuit();
  // A question before quitting, No the default.
  bool askQuit(const std::u16string& prompt);
  bool hasTree() const { return control_->tvw().count() > 0; }

  host::Options options_;
  std::shared_ptr<opcua::SecurityOptions> security_ = std::make_shared<opcua::SecurityOptions>();
  platform::Variant data_;
  std::unique_ptr<platform::FilePropertyBag> settings_;  // loaded when the file exists
  std::filesystem::path changesFile_;                    // where Save writes
  std::string summary_;
  WindowTexts texts_;

  ControlView* view_;
  std::unique_ptr<GuiHostSite> site_;
  std::unique_ptr<OPCItemBrowser> control_;  // after the site, which must outlive it
  host::StatusCounter counter_;
  host::Finder finder_;
  host::BrowseStep browseStep_{[this](widgets::TreeView&) { showTopLevel(); }};
  std::u16string ticksServer_;  // the server of the last tree, whose ticks F5 gives back
  std::u16string lastServer_;   // the server the control was last browsed on
  std::u16string shownServer_;  // the ProgID of the tree shown, for the title ("" without one)
  bool browseWhenPainted_ = false;
  QElapsedTimer sinceDrawn_;
  QTranslator qtTexts_;
  bool busy_ = false;
  bool quitPending_ = false;
  bool abandoned_ = false;  // quit while Browse went on: close without writing
  bool changedSinceSave_ = false;
  QTimer refreshTimer_;

  QMenu *fileMenu_ = nullptr, *editMenu_ = nullptr, *viewMenu_ = nullptr, *helpMenu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction *connect_ = nullptr, *open_ = nullptr, *browse_ = nullptr, *save_ = nullptr,
          *saveAs_ = nullptr, *editSettings_ = nullptr, *saveSettingsAs_ = nullptr,
          *quit_ = nullptr, *find_ = nullptr, *findNext_ = nullptr, *findPrevious_ = nullptr,
          *copyID_ = nullptr, *keys_ = nullptr, *about_ = nullptr;
  QWidget* findBar_ = nullptr;
  QLineEdit* findField_ = nullptr;
  QLabel* findPlace_ = nullptr;
  QAction *tickMatches_ = nullptr, *closeFind_ = nullptr;
  QDockWidget* details_ = nullptr;
  static constexpr int kDetailRows = 12;
  QLabel* detailCells_[kDetailRows][3] = {};
  std::unique_ptr<host::LiveValueReader> live_;
  std::optional<host::LiveValue> liveValue_;
  widgets::Node liveNode_;  // the node liveValue_ is of
  QTimer liveTimer_;
  QDockWidget* log_ = nullptr;
  QPlainTextEdit* logText_ = nullptr;
  QLabel* counts_[5] = {};
};

}  // namespace gui
