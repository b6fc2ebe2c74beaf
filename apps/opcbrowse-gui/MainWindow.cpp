// This file implements the desktop browser's window.
#include "opcbrowse-gui/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "host/ControlStart.h"
#include "host/HostTexts.h"
#include "host/ItemDetails.h"
#include "host/ItemFiles.h"
#include "host/OutFile.h"
#include "host/ServerWatch.h"
#include "host/TreeItems.h"
#include "opcbrowse-gui/Centred.h"
#include "opcbrowse-gui/ConnectDialog.h"
#include "opcbrowse-gui/SettingsDialog.h"
#include "platform/Utf.h"

namespace gui {

using platform::ComError;
using resources::Language;

namespace {

QString Qt16(const std::u16string& text) { return QString::fromStdU16String(text); }
QString QtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Least time between two turns of the event loop inside Browse. Calls of keepDrawn that come
// sooner don't run the loop, so many short steps of a read aren't slowed by painting; at 40 ms
// keepDrawn runs it at most about 25 times a second.
constexpr int kDrawIntervalMs = 40;
constexpr int kMessageMs = 10000;  // how long a message stays in the status bar

// Which server a tree comes from: the ProgID (or endpoint) and the computer.
std::u16string ServerOf(const OPCItemBrowser& control) {
  // The newline keeps the parts apart: "AB" with "C" and "A" with "BC" give different keys. Even
  // with both parts blank the key has one character, so an empty lastServer_ or ticksServer_ never
  // equals it and can stand for "none".
  return control.get_OPCServerProgID() + u'\n' + control.get_ComputerName();
}

// A language other than English gets German number formats: 1234 is shown as 1,234 in English and
// as 1.234 otherwise.
QLocale LocaleOf(resources::Language language) {
  return QLocale(language == Language::English() ? QLocale::English : QLocale::German);
}

// Toggles the node as the user would until it is ticked or clear with its whole branch (a
// partly ticked node becomes ticked first).
void SetBranch(widgets::TreeView& tvw, const widgets::Node& node, char16_t wanted) {
  // Two toggles are enough: to clear a partly ticked node, the first ticks it and the second
  // clears it. A node already in the wanted state gets none, and the bound ends the loop even if a
  // toggle leaves the state as it was.
  for (int i = 0; i < 2 && host::StateOf(node) != wanted; ++i) host::ToggleAsUser(tvw, node);
}

// Opens or closes the node and every folder below it, with a stack of its own.
void ExpandBelow(const widgets::Node& top, bool open) {
  // The depth of the tree costs no call stack this way. Every folder's children are pushed whether
  // it is being opened or closed, and nodes without children are passed over, so setExpanded is
  // called on folders with content alone.
  std::vector<widgets::Node> pending{top};
  while (!pending.empty()) {
    widgets::Node node = pending.back();
    pending.pop_back();
    if (node.children() == 0) continue;
    node.setExpanded(open);
    for (widgets::Node child = node.child(); !child.isNothing(); child = child.next()) {
      pending.push_back(child);
    }
  }
}

// A folder has no item ID: its path stands for it.
QString IdOf(const widgets::Node& node) {
  const CItemInfo* item = host::ItemOf(node);
  return Qt16(item != nullptr ? item->ID.str() : node.fullPath());
}

}  // namespace

// The order of the steps counts: the files named by the options are read first, then the site and
// the control are made, then the widgets, and the control is started once the view has its size.
// The texts come last, since retranslate also refreshes and so needs the control and the labels.
MainWindow::MainWindow(host::Options options, automation::ServerFactory servers)
    : options_(std::move(options)), texts_(Language::Current()), view_(new ControlView(this)) {
  if (!options_.itemsFile.empty()) data_ = host::ReadItemTable(options_.itemsFile);
  // A settings file that doesn't exist yet leaves settings_ null, and StartControl is passed that
  // null. The name stays in options_, so a later save of the settings still goes to it.
  if (!options_.settingsFile.empty() && std::filesystem::exists(options_.settingsFile)) {
    settings_ = std::make_unique<platform::FilePropertyBag>(options_.settingsFile);
    settings_->load();
  }
  if (!options_.outFile.empty()) host::PrepareOutFile(options_.outFile);
  // A plain Save goes to the output file from the start; without one the path is empty and the
  // first Save asks for a name.
  changesFile_ = options_.outFile;
  site_ = std::make_unique<GuiHostSite>(this, view_);
  // The reader must get the factory before the next statement moves it into the control's; in the
  // other order it would receive a moved-from one.
  live_ = std::make_unique<host::LiveValueReader>(servers);
  control_ = std::make_unique<OPCItemBrowser>(
      *site_, host::WatchedServers(std::move(servers), [this] { keepDrawn(); }));

  setCentralWidget(view_);
  // createActions has to run first: the find bar shows its actions, and the docks add theirs to
  // viewMenu_. createLog in turn needs details_ to share its tabs.
  createActions();
  createFindBar();
  createDetails();
  createLog();
  createCounts();
  createHelp();
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, &MainWindow::refresh);
  // Browse can raise Change as well, when it gives ticks back. This handler can't tell that from
  // the user's click, so browse puts its own value into changedSinceSave_ afterwards.
  connect(site_.get(), &GuiHostSite::changed, this, [this] {
    changedSinceSave_ = true;
    counter_.invalidate();
    refreshSoon();
  });
  connect(view_, &ControlView::inputTaken, this, &MainWindow::refreshSoon);
  connect(view_, &ControlView::failed, this, &MainWindow::showFailure);
  connect(site_.get(), &GuiHostSite::boxShown, this,
          [this](const QString& title, const QString& text) {
            log(title + QStringLiteral(": ") + text);
          });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &MainWindow::showNodeMenu);
  // Gives the timer a starting point before keepDrawn first asks how much has elapsed.
  sinceDrawn_.start();

  // The lifecycle as a form runs it: sized, created, its properties given or read.
  double tpp = view_->twipsPerPixel();
  // A default for the first start: restoreLayout comes after it, so a saved geometry wins.
  resize(720, 560);
  restoreLayout();
  // The control measures in twips, not pixels: at 15 twips to the pixel, a view 700 pixels wide
  // gets an extent of 10500.
  control_->SetExtent(float(view_->width() * tpp), float(view_->height() * tpp));
  host::StartControl(*control_, options_, settings_.get(), data_);
  // The view gets the control once it has been started; the destructor goes the other way and
  // detaches the view before Terminate.
  view_->attach(control_.get());
  view_->setFocus();
  retranslate();
}

// The docks and the tool bar are found again by their object names, so they must exist by now and
// keep those names. With nothing saved, both restore calls get an empty array, refuse it and leave
// the layout as built.
void MainWindow::restoreLayout() {
  QSettings settings;
  restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
  restoreState(settings.value(QStringLiteral("window/state")).toByteArray());
  log_->hide();  // until something is logged
  keepInsideScreen();
}

// A window larger than the screen's free area (a scale factor, another screen) is made to fit
// and moved inside it.
void MainWindow::keepInsideScreen() {
  QScreen* on = screen();
  if (on == nullptr) return;
  QRect area = on->availableGeometry();
  // What the title bar and borders add to the content. resize sets the content's size, so this is
  // taken off the free area first: with 1366 x 768 free and a frame of 2 x 30, the content may
  // have at most 1364 x 738.
  QSize frame = frameGeometry().size() - geometry().size();
  resize(size().boundedTo(area.size() - frame));
  QRect outer = frameGeometry();
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp doesn't
  // allow. A window 1400 wide that can't shrink, on an area from 0 to 1365, would give 1365 - 1400
  // = -35; the limit becomes 0 and the left edge stays in view.
  int x =
      std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() - outer.width()));
  int y = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() - outer.height()));
  if (x != outer.left() || y != outer.top()) move(x, y);
}

// The frame is known once the window is shown.
void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  keepInsideScreen();
}

// The first Browse waits until the window has been painted once, so that the user sees it before a
// slow server is read. The flag is cleared first, for a single start. The timer lets painting
// finish: Browse runs turns of the event loop and may open boxes, which mustn't happen inside a
// paint event.
void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (!browseWhenPainted_) return;
  browseWhenPainted_ = false;
  QTimer::singleShot(0, this, [this] { browse(false); });
}

void MainWindow::browseOnceShown() {
  browseWhenPainted_ = true;
  // Asks for a paint even if the window is already on the screen, as no other paint event might
  // come to start the Browse.
  update();
}

void MainWindow::keepDrawn() {
  view_->showProgress();
  // Only inside Browse: the window's own calls (Terminate on closing) need no turn of the loop.
  if (!busy_ || sinceDrawn_.elapsed() < kDrawIntervalMs) return;
  // Restarted before the loop runs, so that a call of keepDrawn from within that turn finds too
  // little time gone and doesn't nest another.
  sinceDrawn_.restart();
  // Clicks and keys stay queued until a later turn, as they would otherwise reach a tree that is
  // half built. Timers still fire here, which is why refresh, showDetails and readLiveValue test
  // busy_ themselves.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The timers stop first, so that neither reaches for a control that is going. The view lets go of
// the control before Terminate, and Terminate runs here in the body, while the site and the view
// that it may still call on exist.
MainWindow::~MainWindow() {
  refreshTimer_.stop();
  liveTimer_.stop();
  live_->disconnect();
  view_->attach(nullptr);
  if (control_) control_->Terminate();
}

// Menus and actions are made without texts; retranslate fills them in, and does so again whenever
// the language may have changed.
void MainWindow::createActions() {
  fileMenu_ = menuBar()->addMenu(QString());
  editMenu_ = menuBar()->addMenu(QString());
  viewMenu_ = menuBar()->addMenu(QString());
  toolBar_ = addToolBar(QStringLiteral("main"));
  // saveState and restoreState know the tool bar by this name.
  toolBar_->setObjectName(QStringLiteral("main"));
  toolBar_->setMovable(false);
  auto add = [this](QMenu* menu, QKeySequence keys, auto slot) {
    QAction* action = menu->addAction(QString());
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  connect_ = add(fileMenu_, QKeySequence(Qt::CTRL | Qt::Key_K), [this] { connectInteractively(); });
  open_ = add(fileMenu_, QKeySequence::Open, [this] { openItemsInteractively(); });
  browse_ = add(fileMenu_, QKeySequence(Qt::Key_F5), [this] { browse(true); });
  save_ = add(fileMenu_, QKeySequence::Save, [this] { saveChangesInteractively(false); });
  // Qt's standard Save As key is empty on some desktops: the key is set here.
  saveAs_ = add(fileMenu_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                [this] { saveChangesInteractively(true); });
  fileMenu_->addSeparator();
  editSettings_ = add(fileMenu_, QKeySequence(), [this] { editSettings(); });
  saveSettingsAs_ = add(fileMenu_, QKeySequence(), [this] { saveSettingsInteractively(); });
  fileMenu_->addSeparator();
  quit_ = add(fileMenu_, QKeySequence::Quit, [this] { close(); });
  find_ = add(editMenu_, QKeySequence::Find, [this] {
    findBar_->show();
    findField_->setFocus();
    findField_->selectAll();
  });
  // Run through guarded, so that a ComError ends in the status bar and the log, and the place
  // among the matches is shown anew.
  findNext_ = add(editMenu_, QKeySequence::FindNext,
                  [this] { guarded([this] { finder_.next(control_->tvw()); }); });
  findPrevious_ = add(editMenu_, QKeySequence::FindPrevious,
                      [this] { guarded([this] { finder_.previous(control_->tvw()); }); });
  editMenu_->addSeparator();
  copyID_ = add(editMenu_, QKeySequence::Copy, [this] { copyItemID(); });
  find_->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"),
                                  style()->standardIcon(QStyle::SP_FileDialogContentsView)));
  connect_->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  open_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  browse_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  save_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  editSettings_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* a : {connect_, open_, browse_, save_, editSettings_, find_}) toolBar_->addAction(a);
}

void MainWindow::createFindBar() {
  findBar_ = new QWidget(this);
  auto* row = new QHBoxLayout(findBar_);
  row->setContentsMargins(4, 2, 4, 2);
  findField_ = new QLineEdit(findBar_);
  findField_->setClearButtonEnabled(true);
  findField_->addAction(find_->icon(), QLineEdit::LeadingPosition);
  findPlace_ = new QLabel(findBar_);
  row->addWidget(findField_, 1);
  row->addWidget(findPlace_);
  // The button takes its text, icon and enabled state from the action, so retranslate and setBusy
  // need to touch the actions alone.
  auto button = [this, row](QAction* action) {
    auto* b = new QToolButton(findBar_);
    b->setDefaultAction(action);
    row->addWidget(b);
  };
  button(findPrevious_);
  button(findNext_);
  tickMatches_ = new QAction(this);
  connect(tickMatches_, &QAction::triggered, this, &MainWindow::tickMatches);
  button(tickMatches_);
  closeFind_ = new QAction(this);
  closeFind_->setShortcut(Qt::Key_Escape);
  // Escape closes the bar while the focus is inside it and keeps its usual meaning elsewhere. For
  // this the action has to be added to findBar_ itself, as the shortcut belongs to the widget that
  // holds it.
  closeFind_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  findBar_->addAction(closeFind_);
  connect(closeFind_, &QAction::triggered, this, [this] {
    findBar_->hide();
    view_->setFocus();
  });
  button(closeFind_);
  connect(findField_, &QLineEdit::textChanged, this, &MainWindow::search);
  // Return goes through the action rather than the finder, so it does nothing while the action is
  // disabled.
  connect(findField_, &QLineEdit::returnPressed, findNext_, &QAction::trigger);

  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Setting a new central widget deletes the old one. Taking the view out first hands it back to
  // the window, and it can then move into the column unharmed.
  takeCentralWidget();
  column->addWidget(view_, 1);
  column->addWidget(findBar_);
  setCentralWidget(centre);
  findBar_->hide();
}

// Rows enough for the path, an item's fields and its value, quality and timestamp: a label, the
// server's value and, for an item to change, the host's beside it.
void MainWindow::createDetails() {
  details_ = new QDockWidget(this);
  details_->setObjectName(QStringLiteral("details"));
  auto* panel = new QWidget(details_);
  auto* grid = new QGridLayout(panel);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  for (int i = 0; i < kDetailRows; ++i) {
    for (int column = 0; column < 3; ++column) {
      // A reference to the slot in the array, so that the next line stores the label there.
      QLabel*& cell = detailCells_[i][column];
      cell = new QLabel(panel);
      cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
      // A long path is cut rather than widening the panel beyond a small window.
      if (column > 0) cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      grid->addWidget(cell, i, column);
    }
  }
  // The empty row after the last takes all the spare height, which keeps the rows together at the
  // top.
  grid->setRowStretch(kDetailRows, 1);
  details_->setWidget(panel);
  addDockWidget(Qt::BottomDockWidgetArea, details_);
  viewMenu_->addAction(details_->toggleViewAction());
  // The timer runs for as long as the window lives; readLiveValue itself returns early when there
  // is nothing to read or the panel is hidden.
  liveTimer_.setInterval(1000);
  connect(&liveTimer_, &QTimer::timeout, this, [this] { readLiveValue(); });
  liveTimer_.start();
}

void MainWindow::createLog() {
  log_ = new QDockWidget(this);
  log_->setObjectName(QStringLiteral("log"));
  logText_ = new QPlainTextEdit(log_);
  logText_->setReadOnly(true);
  // Keeps a long session from filling the memory: beyond 10000 lines the oldest are dropped.
  logText_->setMaximumBlockCount(10000);
  log_->setWidget(logText_);
  addDockWidget(Qt::BottomDockWidgetArea, log_);
  tabifyDockWidget(details_, log_);
  viewMenu_->addAction(log_->toggleViewAction());
}

void MainWindow::createCounts() {
  for (QLabel*& field : counts_) {
    field = new QLabel(this);
    // Permanent widgets stay in view while a passing message is shown in the status bar.
    statusBar()->addPermanentWidget(field);
  }
}

void MainWindow::createHelp() {
  helpMenu_ = menuBar()->addMenu(QString());
  keys_ = helpMenu_->addAction(QString(), this, &MainWindow::showKeys);
  keys_->setShortcut(QKeySequence::HelpContents);
  about_ = helpMenu_->addAction(QString(), this, &MainWindow::showAbout);
}

void MainWindow::log(const QString& text) {
  logText_->appendPlainText(QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                            text);
  // restoreLayout hides the dock, so the first line brings it up, and a later line does so again
  // if the user has closed it.
  if (!log_->isVisible()) log_->show();
}

QString MainWindow::countsText() const {
  QStringList fields;
  for (const QLabel* field : counts_) fields << field->text();
  return fields.join(QStringLiteral("  "));
}

// The last field counts the host's items the server lacks, or, of a partial tree, those not read.
void MainWindow::showCounts() {
  const host::StatusCounts& c = counter_.counts();
  QLocale locale = LocaleOf(texts_.lang);
  // The formats and the values below are matched by position. A partial tree changes the wording
  // of the last field alone; its number is notOnServer in both cases.
  const QString* formats[5] = {&texts_.selectedCount, &texts_.toAddCount, &texts_.toChangeCount,
                               &texts_.toRemoveCount,
                               c.partial ? &texts_.notReadCount : &texts_.notOnServerCount};
  int64_t values[5] = {c.selected, c.toAdd, c.toChange, c.toRemove, c.notOnServer};
  for (int i = 0; i < 5; ++i) counts_[i]->setText(formats[i]->arg(locale.toString(values[i])));
}

void MainWindow::translateQt() {
  // Taken out before the language is looked at, so that a change to English leaves Qt's own texts.
  // Removing a translator that isn't installed does no harm. If the German file can't be loaded,
  // Qt's texts stay English.
  QCoreApplication::removeTranslator(&qtTexts_);
  if (texts_.lang == Language::English()) return;
  if (qtTexts_.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts_);
  }
}

// Called at the end of the constructor and after settings were saved or applied, as these can
// change the language. texts_ is replaced first because translateQt and refresh read it.
void MainWindow::retranslate() {
  texts_ = WindowTexts(Language::Current());
  const WindowTexts& t = texts_;
  fileMenu_->setTitle(t.fileMenu);
  editMenu_->setTitle(t.editMenu);
  viewMenu_->setTitle(t.viewMenu);
  connect_->setText(t.connect);
  open_->setText(t.open);
  browse_->setText(t.browse);
  save_->setText(t.save);
  saveAs_->setText(t.saveAs);
  editSettings_->setText(t.settings);
  saveSettingsAs_->setText(t.saveSettingsAs);
  copyID_->setText(t.copyID);
  helpMenu_->setTitle(t.helpMenu);
  keys_->setText(t.keys);
  about_->setText(t.about);
  log_->setWindowTitle(t.log);
  quit_->setText(t.quit);
  find_->setText(t.find);
  findNext_->setText(t.findNext);
  findPrevious_->setText(t.findPrevious);
  tickMatches_->setText(t.tickMatches);
  closeFind_->setText(t.closeFind);
  findField_->setPlaceholderText(t.findPlaceholder);
  details_->setWindowTitle(t.details);
  translateQt();
  refresh();
}

// Finds a row of the panel by its label and gives the text of the column asked for: 1 the server's
// value, 2 the host's. It asks isHidden, which tells whether the row itself was hidden, so the
// answer doesn't depend on the window being on the screen. An unknown label gives an empty string.
QString MainWindow::detail(const QString& label, int column) const {
  for (const auto& row : detailCells_) {
    if (!row[0]->isHidden() && row[0]->text() == label) return row[column]->text();
  }
  return QString();
}

void MainWindow::refresh() {
  setWindowTitle(shownServer_.empty() ? QStringLiteral("opcbrowse-gui")
                                      : QStringLiteral("opcbrowse-gui - ") + Qt16(shownServer_));
  // Inside Browse the counted nodes may be gone already; the counts follow once it has returned.
  if (!busy_) showCounts();
  showDetails();
  showFind();
  view_->update();
}

// Reads the highlighted item's value now; each second again (LiveValueReader connects once).
void MainWindow::readLiveValue() {
  widgets::Node node = control_->tvw().selectedItem();
  if (busy_ || !hasTree() || details_->isHidden()) return;
  try {
    liveValue_ = live_->read(*control_, node, texts_.lang);
  } catch (const ComError& e) {
    // The error's text takes the place of the value in the panel. A box or a log line would come
    // back each second for as long as the item can't be read.
    liveValue_ = host::LiveValue{Qt16(e.text()).toStdU16String(), {}, {}, {}};
  }
  // Must be set before showDetails, which throws away a value that belongs to another node than
  // the highlighted one and would then ask for the next read, on and on.
  liveNode_ = node;
  showDetails();
}

void MainWindow::showDetails() {
  if (busy_) return;  // the tree is being read
  widgets::Node node = control_->tvw().selectedItem();
  // The highlight has moved: the old value goes at once, so that it is never shown beside another
  // item. The new read is put off to the event loop because readLiveValue calls this method in
  // turn.
  if (!(node == liveNode_)) {
    liveValue_.reset();
    liveNode_ = widgets::Node();
    if (!node.isNothing()) QTimer::singleShot(0, this, [this] { readLiveValue(); });
  }
  // An item marked Change is compared with the host's table; for others the null pointer leaves
  // that out.
  bool change = !node.isNothing() && counter_.markOf(node) == host::ItemMark::Change;
  std::vector<host::DetailRow> rows =
      host::DetailRows(node, control_->get_CompareField(), texts_.lang, change ? &data_ : nullptr);
  if (liveValue_ && !rows.empty()) {
    std::vector<host::DetailRow> live = host::LiveValueRows(*liveValue_, texts_.lang);
    // The live rows go in after the first four, or at the end if there are fewer: of 7 rows the
    // first 4 stay above them, and with 3 rows min(4, 3) puts them last.
    rows.insert(rows.begin() + std::min<ptrdiff_t>(4, ptrdiff_t(rows.size())), live.begin(),
                live.end());
  }
  for (int i = 0; i < kDetailRows; ++i) {
    // Rows past kDetailRows aren't shown, and labels past the last row are hidden with their old
    // texts still in them, which is why detail skips hidden ones.
    const host::DetailRow* row = size_t(i) < rows.size() ? &rows[size_t(i)] : nullptr;
    QLabel** cells = detailCells_[i];
    for (int column = 0; column < 3; ++column) cells[column]->setVisible(row != nullptr);
    if (row == nullptr) continue;
    cells[0]->setText(Qt16(row->label));
    cells[1]->setText(Qt16(row->value));
    cells[2]->setText(row->hostValue ? texts_.hostValue.arg(Qt16(*row->hostValue)) : QString());
    cells[2]->setVisible(row->hostValue.has_value());
    QFont font = cells[2]->font();
    font.setBold(row->differs);
    cells[2]->setFont(font);
  }
}

// The place among the matches, and a field marked when nothing matches.
void MainWindow::showFind() {
  bool noMatch = !finder_.pattern().empty() && finder_.matches().empty();
  if (finder_.pattern().empty()) {
    findPlace_->clear();
  } else {
    findPlace_->setText(
        Qt16(host::MatchText(finder_.current(), int32_t(finder_.matches().size()), texts_.lang)));
  }
  // The property remembers which look the field has, so the palette is set on a change and not on
  // every refresh.
  if (findField_->property("noMatch").toBool() != noMatch) {
    findField_->setProperty("noMatch", noMatch);
    // Starts from the style's own palette each time, which also takes the red away again once
    // something matches or the field is emptied.
    QPalette palette = findField_->style()->standardPalette();
    if (noMatch) palette.setColor(QPalette::Base, QColor(255, 214, 214));
    findField_->setPalette(palette);
  }
}

// Runs an action on the control and reports a ComError without a box. The refresh follows in
// either case, since an action that failed midway may have changed part of the tree. Other
// exceptions pass through.
template <typename Action>
void MainWindow::guarded(Action&& action) {
  try {
    action();
  } catch (const ComError& e) {
    showFailure(Qt16(e.text()));
  }
  refresh();
}

void MainWindow::warnOf(const ComError& e) {
  QMessageBox box(QMessageBox::Warning, texts_.failureTitle, Qt16(e.text()), QMessageBox::Ok, this);
  box.setDefaultButton(QMessageBox::Ok);
  // Logged before the box opens, as ExecCentred returns only when the user has answered.
  log(Qt16(e.text()));
  ExecCentred(box, this);
}

void MainWindow::showFailure(const QString& text) {
  statusBar()->showMessage(text, kMessageMs);
  log(text);
}

// busy_ is what the other methods test; disabling an action also turns off its shortcut and its
// button. quit_ is left enabled so that the user can give up a long Browse, and copyID_ too, since
// copyItemID tests busy_ itself.
void MainWindow::setBusy(bool busy) {
  busy_ = busy;
  for (QAction* a : {connect_, open_, browse_, save_, saveAs_, editSettings_, saveSettingsAs_,
                     find_, findNext_, findPrevious_, tickMatches_}) {
    a->setEnabled(!busy);
  }
  findField_->setEnabled(!busy);
}

// The host's view after a read: the top level opened and its first node highlighted, as a tree
// does when it gets the focus.
void MainWindow::showTopLevel() {
  widgets::TreeView& tvw = control_->tvw();
  // The list of rows of an empty tree has no front to take.
  if (tvw.count() == 0) return;
  for (widgets::Node node = tvw.rows(0, 1).front().node; !node.isNothing(); node = node.next()) {
    node.setExpanded(true);
  }
  // A highlight that is already there is kept.
  if (tvw.selectedItem().isNothing()) tvw.setSelectedItem(tvw.rows(0, 1).front().node);
}

// Everything between setBusy(true) and setBusy(false) may run turns of the event loop, so timers,
// paints and a close request can arrive in the middle; a second Browse started that way returns at
// once. openItems, connectTo and editSettings end here too, as do F5 and the first paint.
void MainWindow::browse(bool keepTicks) {
  if (busy_) return;
  setBusy(true);
  std::u16string server = ServerOf(*control_);
  // The control keeps the host items of every Browse until Terminate: another server starts
  // from a control emptied of the earlier one.
  if (!lastServer_.empty() && server != lastServer_) control_->Terminate();
  lastServer_ = server;
  // Ticks are given back to the server they were made on. After server A, connecting to B passes
  // keepTicks as true, but the keys differ and B starts without ticks.
  bool again = keepTicks && server == ticksServer_;
  // The value's own connection is let go: Browse may read another server, or the same anew.
  live_->disconnect();
  liveValue_.reset();
  liveNode_ = widgets::Node();
  // The ticks given back are no change of the user's; a new server's tree holds none yet.
  bool changed = again && changedSinceSave_;
  QElapsedTimer took;
  took.start();
  view_->beginRead();
  host::BrowseResult result = browseStep_.run(*control_, counter_, finder_, again, texts_.lang);
  view_->endRead();
  // Undoes what the Change events of this read did to the flag.
  changedSinceSave_ = changed;
  followOutcome(result.outcome, server, double(took.elapsed()) / 1000.0);
  setBusy(false);
  if (!result.status.empty()) statusBar()->showMessage(Qt16(result.status), kMessageMs);
  // Once the user has chosen to quit, a failure is no longer worth a box.
  if (result.failure && !abandoned_) warnOf(*result.failure);
  refresh();
  // closeEvent only noted the wish while Browse ran. The timer lets this method and its caller
  // return before the window closes.
  if (quitPending_) QTimer::singleShot(0, this, &QWidget::close);
}

// The title names the server whose tree is shown; the log says what came of the read.
void MainWindow::followOutcome(host::BrowseOutcome outcome, const std::u16string& server,
                               double seconds) {
  QString progID = Qt16(control_->get_OPCServerProgID());
  QString took = QString::number(seconds, 'f', 2);
  // ticksServer_ moves on only with a new tree. An outcome other than the two tested here leaves
  // the title and the log as they were.
  if (outcome == host::BrowseOutcome::NewTree) {
    ticksServer_ = server;
    shownServer_ = control_->get_OPCServerProgID();
    QString nodes = LocaleOf(texts_.lang).toString(control_->tvw().count());
    log(texts_.browsedLog.arg(progID, nodes, took));
  } else if (outcome == host::BrowseOutcome::NoTree) {
    shownServer_.clear();
    log(texts_.browseFailedLog.arg(progID, took));
  }
}

// One operation of the control; the place among the matches stays that of the highlight.
void MainWindow::tickMatches() {
  guarded([this] {
    if (finder_.matches().empty()) return;
    int32_t changed = finder_.selectAll(*control_, true);
    finder_.search(control_->tvw(), finder_.pattern());  // the folders' states changed
    statusBar()->showMessage(Qt16(host::SelectedMatchesText(true, changed, false, texts_.lang)),
                             kMessageMs);
  });
}

// The node under the point is used, or the highlighted one if the point hits none. The list is
// empty during Browse, without a tree and without a node. Otherwise the caller must delete the
// parent that the actions share, as showNodeMenu does.
QList<QAction*> MainWindow::nodeActions(QPoint viewPoint) {
  widgets::TreeView& tvw = control_->tvw();
  if (busy_ || tvw.count() == 0) return {};
  QPointF at = view_->treePoint(viewPoint);
  widgets::Node node = tvw.hitTest(float(at.x()), float(at.y()));
  if (node.isNothing()) node = tvw.selectedItem();
  if (node.isNothing()) return {};
  auto* holder = new QObject(this);  // the actions go with the menu that shows them
  auto action = [&](const QString& text, auto slot) {
    auto* a = new QAction(text, holder);
    // guarded refreshes after the action, so a branch ticked from the menu shows at once in the
    // counts and details.
    connect(a, &QAction::triggered, this, [this, slot] { guarded(slot); });
    return a;
  };
  widgets::TreeView* tree = &tvw;
  return {action(texts_.tickBranch, [tree, node] { SetBranch(*tree, node, u'1'); }),
          action(texts_.untickBranch, [tree, node] { SetBranch(*tree, node, u'0'); }),
          action(texts_.expandAll, [node] { ExpandBelow(node, true); }),
          action(texts_.collapseAll, [node] { ExpandBelow(node, false); }),
          action(texts_.copyID, [node] { QApplication::clipboard()->setText(IdOf(node)); }),
          action(texts_.copyPath,
                 [node] { QApplication::clipboard()->setText(Qt16(node.fullPath())); })};
}

void MainWindow::showNodeMenu(QPoint viewPoint) {
  QList<QAction*> actions = nodeActions(viewPoint);
  if (actions.isEmpty()) return;
  QMenu menu(this);
  menu.addActions(actions);
  menu.exec(view_->mapToGlobal(viewPoint));
  // Frees the holder and with it every action. It has to wait until exec has returned, as the
  // chosen action runs before that.
  delete actions.front()->parent();
}

void MainWindow::copyItemID() {
  widgets::Node node = control_->tvw().selectedItem();
  if (!busy_ && !node.isNothing()) QApplication::clipboard()->setText(IdOf(node));
}

void MainWindow::showKeys() {
  // The "&" marks the access key in a menu and would be seen in a title: "&Keys" becomes "Keys".
  QMessageBox box(QMessageBox::Information, QString(texts_.keys).remove(QLatin1Char('&')),
                  texts_.keysText, QMessageBox::Ok, this);
  box.setDefaultButton(QMessageBox::Ok);
  ExecCentred(box, this);
}

void MainWindow::showAbout() {
  QMessageBox box(QMessageBox::NoIcon, QString(texts_.about).remove(QLatin1Char('&')),
                  QString::fromStdString(host::VersionText("opcbrowse-gui")) + texts_.licence,
                  QMessageBox::Ok, this);
  box.setDefaultButton(QMessageBox::Ok);
  ExecCentred(box, this);
}

// Runs on every change of the field's text. An empty field gives an empty pattern, for which
// showFind clears the place and the red.
void MainWindow::search() {
  guarded([this] {
    finder_.search(control_->tvw(), findField_->text().toStdU16String());
    finder_.show(control_->tvw());
  });
}

bool MainWindow::openItems(const std::filesystem::path& file) {
  try {
    // A file that can't be read throws before the assignment, so the earlier table and its tree
    // stay in use.
    data_ = host::ReadItemTable(file);
  } catch (const ComError& e) {
    warnOf(e);
    return false;
  }
  // The control keeps the earlier table's items until Terminate.
  control_->Terminate();
  control_->put_Data(data_);
  changedSinceSave_ = false;
  // No key equals an empty one, so if the read below fails, a later F5 won't give the new table
  // the ticks of the old.
  ticksServer_.clear();
  browse(false);
  // True says that the table was read and handed over; browse reports its own failures.
  return true;
}

void MainWindow::connectTo(const QString& server, std::optional<opcua::SecurityOptions> security) {
  if (busy_) return;
  try {
    control_->put_OPCServerProgID(server.toStdU16String());
  } catch (const ComError& e) {
    warnOf(e);
    return;
  }
  // New security options call for a fresh start even on the same server: the control is emptied,
  // and with both keys cleared, browse neither terminates it a second time nor gives ticks back.
  if (security) {
    *security_ = std::move(*security);
    control_->Terminate();
    lastServer_.clear();
    ticksServer_.clear();
  }
  // Done before the read, so a server is remembered even if it can't be reached now.
  RememberServer(server);
  browse(true);
}

void MainWindow::connectInteractively() {
  ConnectDialog dialog(*control_, texts_, this, *security_);
  if (ExecCentred(dialog, this) == QDialog::Accepted && !dialog.chosen().isEmpty()) {
    connectTo(dialog.chosen(), dialog.chosenSecurity());
  }
}

void MainWindow::openItemsInteractively() {
  QString file = QFileDialog::getOpenFileName(this, texts_.openTitle, QString(), texts_.itemFilter);
  if (!file.isEmpty()) openItems(file.toStdString());
}

bool MainWindow::saveChanges(const std::filesystem::path& file) {
  if (!hasTree()) {
    // Without a tree the change sets would say "remove everything": nothing is written.
    statusBar()->showMessage(
        Qt16(host::NothingWrittenText(control_->get_OPCServerProgID(), texts_.lang)));
    return false;
  }
  try {
    host::WriteChangeSets(host::ReadChangeSets(*control_), file);
  } catch (const ComError& e) {
    warnOf(e);
    return false;
  }
  // Reached only after the file was written: it becomes the target of the next plain Save. After a
  // failure the old target and the unsaved mark stay, so quitting still asks.
  changesFile_ = file;
  changedSinceSave_ = false;
  std::u16string summary =
      host::SummaryText(counter_.counts(), platform::FromUtf8(file.string()), texts_.lang);
  summary_ = platform::ToUtf8(summary);
  statusBar()->showMessage(Qt16(summary), kMessageMs);
  log(Qt16(summary));
  return true;
}

// False means that nothing was written, also when the user cancels the file dialog; mayQuit then
// keeps the window open.
bool MainWindow::saveChangesInteractively(bool askForFile) {
  std::filesystem::path file = changesFile_;
  if (askForFile || file.empty()) {
    QString chosen =
        QFileDialog::getSaveFileName(this, texts_.saveTitle, QtPath(file), texts_.changeSetFilter);
    if (chosen.isEmpty()) return false;
    file = chosen.toStdString();
  }
  return saveChanges(file);
}

bool MainWindow::saveSettings(const std::filesystem::path& file) {
  try {
    platform::FilePropertyBag bag(file);
    control_->WriteProperties(bag);
    bag.save();
    control_->ReadProperties(bag);
  } catch (const ComError& e) {
    warnOf(e);
    return false;
  }
  // ReadProperties may have brought another language.
  retranslate();
  statusBar()->showMessage(
      Qt16(host::SettingsSavedText(platform::FromUtf8(file.string()), texts_.lang)), kMessageMs);
  return true;
}

// The values take effect at once and the tree is read again; they are written only to a settings
// file that the command line named (else "Save settings as" chooses one).
void MainWindow::editSettings() {
  SettingsDialog dialog(*control_, texts_, this);
  if (ExecCentred(dialog, this) != QDialog::Accepted) return;
  try {
    dialog.apply(*control_);
  } catch (const ComError& e) {
    showFailure(Qt16(e.text()));
    return;
  }
  // A failed save has already shown its warning, so the tree isn't read again. The retranslate
  // below serves the case without a settings file, where saveSettings wasn't called.
  if (!options_.settingsFile.empty() && !saveSettings(options_.settingsFile)) return;
  retranslate();
  browse(true);
}

void MainWindow::saveSettingsInteractively() {
  QString chosen = QFileDialog::getSaveFileName(
      this, texts_.settingsFileTitle, QtPath(options_.settingsFile), texts_.settingsFilter);
  if (chosen.isEmpty()) return;
  // The new name is taken over only if the save succeeded; later changes of the settings are then
  // written there as well.
  if (saveSettings(chosen.toStdString())) options_.settingsFile = chosen.toStdString();
}

bool MainWindow::askQuit(const std::u16string& prompt) {
  QMessageBox box(QMessageBox::Question, Qt16(host::QuitUnsavedTitle()), Qt16(prompt),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.button(QMessageBox::Yes)
      ->setText(Qt16(host::ButtonText(platform::MsgResult::Yes, texts_.lang)));
  box.button(QMessageBox::No)
      ->setText(Qt16(host::ButtonText(platform::MsgResult::No, texts_.lang)));
  // Enter doesn't quit by accident, and an answer other than Yes counts as staying.
  box.setDefaultButton(QMessageBox::No);
  return ExecCentred(box, this) == QMessageBox::Yes;
}

// With an output file the change sets are written there on quitting, as the terminal browser
// does; without one, changes that were not saved are saved, discarded or kept as the user chooses.
bool MainWindow::mayQuit() {
  if (!options_.outFile.empty()) {
    // Without a tree there is nothing to write, and quitting goes on.
    if (hasTree() && !saveChanges(options_.outFile)) return false;
  } else if (changedSinceSave_ && hasTree()) {
    QMessageBox box(QMessageBox::Question, texts_.failureTitle, texts_.quitQuestion,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(texts_.saveButton);
    box.button(QMessageBox::Discard)->setText(texts_.discardButton);
    box.button(QMessageBox::Cancel)->setText(texts_.cancelButton);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    int chosen = ExecCentred(box, this);
    if (chosen == QMessageBox::Cancel) return false;
    // Without a file so far this asks for a name, and cancelling that dialog cancels the quit too.
    if (chosen == QMessageBox::Save && !saveChangesInteractively(false)) return false;
  }
  if (options_.saveSettings && !options_.settingsFile.empty()) {
    return saveSettings(options_.settingsFile);
  }
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Refused to begin with, so that each early return below keeps the window open; only the two
  // accept calls let it close.
  event->ignore();
  if (abandoned_) {
    event->accept();
    return;
  }
  if (busy_) {
    // Browse is under way, maybe waiting for a server: the user decides, and a quit then ends
    // the waits and closes the window once Browse has returned, writing nothing.
    if (quitPending_ || !askQuit(host::QuitWhileBusyPrompt(texts_.lang))) return;
    // quitPending_ makes browse close the window at its end, and abandoned_ silences its warning
    // and lets that second close through without questions.
    quitPending_ = abandoned_ = true;
    // Later waits return at once and message boxes are answered unseen, so Browse soon comes to
    // its end.
    site_->stopWaiting();
    return;
  }
  quitPending_ = false;
  if (!mayQuit()) return;
  // The layout is stored once the quit is certain, under the keys that restoreLayout reads.
  QSettings settings;
  settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings.setValue(QStringLiteral("window/state"), saveState());
  event->accept();
}

}  // namespace gui
