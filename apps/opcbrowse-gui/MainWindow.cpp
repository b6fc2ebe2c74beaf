// This file implements the desktop browser's window.
#include "opcbrowse-gui/MainWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/ControlStart.h"
#include "host/HostTexts.h"
#include "host/ItemDetails.h"
#include "host/ItemFiles.h"
#include "host/OutFile.h"
#include "host/ServerWatch.h"
#include "opcbrowse-gui/SettingsDialog.h"
#include "platform/Utf.h"

namespace gui {

using platform::ComError;
using resources::Language;

namespace {

QString Qt16(const std::u16string& text) { return QString::fromStdU16String(text); }
QString QtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

MainWindow::MainWindow(host::Options options, automation::ServerFactory servers)
    : options_(std::move(options)), texts_(Language::Current()), view_(new ControlView(this)) {
  if (!options_.itemsFile.empty()) data_ = host::ReadItemTable(options_.itemsFile);
  if (!options_.settingsFile.empty() && std::filesystem::exists(options_.settingsFile)) {
    settings_ = std::make_unique<platform::FilePropertyBag>(options_.settingsFile);
    settings_->load();
  }
  if (!options_.outFile.empty()) host::PrepareOutFile(options_.outFile);
  changesFile_ = options_.outFile;
  site_ = std::make_unique<GuiHostSite>(this, view_);
  control_ = std::make_unique<OPCItemBrowser>(
      *site_, host::WatchedServers(std::move(servers), [this] { view_->showProgress(); }));

  setCentralWidget(view_);
  createActions();
  createFindBar();
  createDetails();
  counts_ = new QLabel(this);
  statusBar()->addPermanentWidget(counts_);
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, &MainWindow::refresh);
  connect(site_.get(), &GuiHostSite::changed, this, [this] {
    changedSinceSave_ = true;
    counter_.invalidate();
    refreshSoon();
  });
  connect(view_, &ControlView::inputTaken, this, &MainWindow::refreshSoon);
  connect(view_, &ControlView::failed, this, &MainWindow::showFailure);

  // The lifecycle as a form runs it: sized, created, its properties given or read.
  double tpp = view_->twipsPerPixel();
  resize(720, 560);
  control_->SetExtent(float(view_->width() * tpp), float(view_->height() * tpp));
  host::StartControl(*control_, options_, settings_.get(), data_);
  view_->attach(control_.get());
  view_->setFocus();
  retranslate();
}

MainWindow::~MainWindow() {
  view_->attach(nullptr);
  if (control_) control_->Terminate();
}

void MainWindow::createActions() {
  fileMenu_ = menuBar()->addMenu(QString());
  editMenu_ = menuBar()->addMenu(QString());
  viewMenu_ = menuBar()->addMenu(QString());
  toolBar_ = addToolBar(QStringLiteral("main"));
  toolBar_->setObjectName(QStringLiteral("main"));
  toolBar_->setMovable(false);
  auto add = [this](QMenu* menu, QKeySequence keys, auto slot) {
    QAction* action = menu->addAction(QString());
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  open_ = add(fileMenu_, QKeySequence::Open, [this] { openItemsInteractively(); });
  browse_ = add(fileMenu_, QKeySequence(Qt::Key_F5), [this] { browse(true); });
  save_ = add(fileMenu_, QKeySequence::Save, [this] { saveChangesInteractively(false); });
  saveAs_ = add(fileMenu_, QKeySequence::SaveAs, [this] { saveChangesInteractively(true); });
  fileMenu_->addSeparator();
  editSettings_ = add(fileMenu_, QKeySequence(), [this] { editSettings(); });
  fileMenu_->addSeparator();
  quit_ = add(fileMenu_, QKeySequence::Quit, [this] { close(); });
  find_ = add(editMenu_, QKeySequence::Find, [this] {
    findBar_->show();
    findField_->setFocus();
    findField_->selectAll();
  });
  findNext_ = add(editMenu_, QKeySequence::FindNext,
                  [this] { guarded([this] { finder_.next(control_->tvw()); }); });
  findPrevious_ = add(editMenu_, QKeySequence::FindPrevious,
                      [this] { guarded([this] { finder_.previous(control_->tvw()); }); });
  open_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  browse_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  save_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  editSettings_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* a : {open_, browse_, save_, editSettings_, find_}) toolBar_->addAction(a);
}

void MainWindow::createFindBar() {
  findBar_ = new QWidget(this);
  auto* row = new QHBoxLayout(findBar_);
  row->setContentsMargins(4, 2, 4, 2);
  findField_ = new QLineEdit(findBar_);
  findField_->setClearButtonEnabled(true);
  findPlace_ = new QLabel(findBar_);
  row->addWidget(findField_, 1);
  row->addWidget(findPlace_);
  auto button = [this, row](QAction* action) {
    auto* b = new QToolButton(findBar_);
    b->setDefaultAction(action);
    row->addWidget(b);
  };
  button(findPrevious_);
  button(findNext_);
  tickMatches_ = new QAction(this);
  connect(tickMatches_, &QAction::triggered, this,
          [this] { guarded([this] { finder_.selectAll(*control_, true); }); });
  button(tickMatches_);
  closeFind_ = new QAction(this);
  closeFind_->setShortcut(Qt::Key_Escape);
  closeFind_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  findBar_->addAction(closeFind_);
  connect(closeFind_, &QAction::triggered, this, [this] {
    findBar_->hide();
    view_->setFocus();
  });
  button(closeFind_);
  connect(findField_, &QLineEdit::textChanged, this, &MainWindow::search);
  connect(findField_, &QLineEdit::returnPressed, findNext_, &QAction::trigger);

  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  takeCentralWidget();
  column->addWidget(view_, 1);
  column->addWidget(findBar_);
  setCentralWidget(centre);
  findBar_->hide();
}

void MainWindow::createDetails() {
  details_ = new QDockWidget(this);
  details_->setObjectName(QStringLiteral("details"));
  auto* panel = new QWidget(details_);
  auto* form = new QFormLayout(panel);
  for (int i = 0; i < 6; ++i) {
    detailNames_[i] = new QLabel(panel);
    detailValues_[i] = new QLabel(panel);
    detailValues_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(detailNames_[i], detailValues_[i]);
  }
  details_->setWidget(panel);
  addDockWidget(Qt::BottomDockWidgetArea, details_);
  viewMenu_->addAction(details_->toggleViewAction());
}

void MainWindow::retranslate() {
  texts_ = WindowTexts(Language::Current());
  const WindowTexts& t = texts_;
  fileMenu_->setTitle(t.fileMenu);
  editMenu_->setTitle(t.editMenu);
  viewMenu_->setTitle(t.viewMenu);
  open_->setText(t.open);
  browse_->setText(t.browse);
  save_->setText(t.save);
  saveAs_->setText(t.saveAs);
  editSettings_->setText(t.settings);
  quit_->setText(t.quit);
  find_->setText(t.find);
  findNext_->setText(t.findNext);
  findPrevious_->setText(t.findPrevious);
  tickMatches_->setText(t.tickMatches);
  closeFind_->setText(t.closeFind);
  findField_->setPlaceholderText(t.findPlaceholder);
  details_->setWindowTitle(t.details);
  const QString* names[6] = {&t.id,           &t.path,      &t.dataType,
                             &t.accessRights, &t.fieldSize, &t.accessPath};
  for (int i = 0; i < 6; ++i) detailNames_[i]->setText(*names[i]);
  refresh();
}

QString MainWindow::detail(int row) const {
  return row >= 0 && row < 6 ? detailValues_[row]->text() : QString();
}

void MainWindow::refresh() {
  std::u16string progID = control_->get_OPCServerProgID();
  setWindowTitle(progID.empty() ? QStringLiteral("opcbrowse-gui")
                                : QStringLiteral("opcbrowse-gui - ") + Qt16(progID));
  // Inside Browse the counted nodes may be gone already; the counts follow once it has returned.
  if (!busy_) counts_->setText(Qt16(host::CountsText(counter_.counts(), texts_.lang)));
  std::optional<host::ItemDetails> d = host::DetailsOf(control_->tvw().selectedItem());
  std::u16string values[6];
  if (d) {
    values[1] = d->path;
    if (d->item) {
      values[0] = d->id;
      values[2] = d->dataType;
      values[3] = d->accessRights;
      values[4] = d->fieldSize;
      values[5] = d->accessPath;
    }
  }
  for (int i = 0; i < 6; ++i) detailValues_[i]->setText(Qt16(values[i]));
  if (finder_.pattern().empty()) {
    findPlace_->clear();
  } else {
    findPlace_->setText(Qt16(
        host::MatchText(finder_.current() + 1, int32_t(finder_.matches().size()), texts_.lang)));
  }
  view_->update();
}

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
  QMessageBox::warning(this, texts_.failureTitle, Qt16(e.text()));
}

void MainWindow::showFailure(const QString& text) { statusBar()->showMessage(text); }

void MainWindow::setBusy(bool busy) {
  busy_ = busy;
  for (QAction* a : {open_, browse_, save_, saveAs_, editSettings_, find_, findNext_, findPrevious_,
                     tickMatches_}) {
    a->setEnabled(!busy);
  }
  findField_->setEnabled(!busy);
}

// The host's view after a read: the top level opened and its first node highlighted, as a tree
// does when it gets the focus.
void MainWindow::showTopLevel() {
  widgets::TreeView& tvw = control_->tvw();
  if (tvw.count() == 0) return;
  for (widgets::Node node = tvw.rows(0, 1).front().node; !node.isNothing(); node = node.next()) {
    node.setExpanded(true);
  }
  if (tvw.selectedItem().isNothing()) tvw.setSelectedItem(tvw.rows(0, 1).front().node);
}

void MainWindow::browse(bool keepTicks) {
  if (busy_) return;
  setBusy(true);
  bool changed = changedSinceSave_;  // the ticks given back are no change of the user's
  host::BrowseResult result = browseStep_.run(*control_, counter_, finder_, keepTicks, texts_.lang);
  changedSinceSave_ = changed;
  setBusy(false);
  statusBar()->showMessage(Qt16(result.status));
  if (result.failure && !abandoned_) warnOf(*result.failure);
  refresh();
  if (quitPending_) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::search() {
  guarded([this] {
    finder_.search(control_->tvw(), findField_->text().toStdU16String());
    finder_.show(control_->tvw());
  });
}

bool MainWindow::openItems(const std::filesystem::path& file) {
  try {
    data_ = host::ReadItemTable(file);
    control_->put_Data(data_);
  } catch (const ComError& e) {
    warnOf(e);
    return false;
  }
  changedSinceSave_ = false;
  browse(false);
  return true;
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
  changesFile_ = file;
  changedSinceSave_ = false;
  std::u16string summary =
      host::SummaryText(counter_.counts(), platform::FromUtf8(file.string()), texts_.lang);
  summary_ = platform::ToUtf8(summary);
  statusBar()->showMessage(Qt16(summary));
  return true;
}

void MainWindow::saveChangesInteractively(bool askForFile) {
  std::filesystem::path file = changesFile_;
  if (askForFile || file.empty()) {
    QString chosen =
        QFileDialog::getSaveFileName(this, texts_.saveTitle, QtPath(file), texts_.changeSetFilter);
    if (chosen.isEmpty()) return;
    file = chosen.toStdString();
  }
  saveChanges(file);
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
  retranslate();
  statusBar()->showMessage(
      Qt16(host::SettingsSavedText(platform::FromUtf8(file.string()), texts_.lang)));
  return true;
}

void MainWindow::editSettings() {
  SettingsDialog dialog(*control_, texts_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  std::filesystem::path file = options_.settingsFile;
  if (file.empty()) {
    QString chosen = QFileDialog::getSaveFileName(this, texts_.settingsFileTitle, QString(),
                                                  texts_.settingsFilter);
    if (chosen.isEmpty()) return;
    file = chosen.toStdString();
    options_.settingsFile = file.string();
  }
  try {
    dialog.apply(*control_);
  } catch (const ComError& e) {
    showFailure(Qt16(e.text()));
    return;
  }
  if (saveSettings(file)) browse(true);
}

// With an output file the change sets are written there on quitting, as the terminal browser
// does; without one, changes that were not saved are only lost after the user agreed.
// A question before quitting, No the default.
bool MainWindow::askQuit(const std::u16string& prompt) {
  QMessageBox box(QMessageBox::Question, Qt16(host::QuitUnsavedTitle()), Qt16(prompt),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.button(QMessageBox::Yes)
      ->setText(Qt16(host::ButtonText(platform::MsgResult::Yes, texts_.lang)));
  box.button(QMessageBox::No)
      ->setText(Qt16(host::ButtonText(platform::MsgResult::No, texts_.lang)));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool MainWindow::mayQuit() {
  if (!options_.outFile.empty()) {
    if (hasTree() && !saveChanges(options_.outFile)) return false;
  } else if (changedSinceSave_ && hasTree()) {
    if (!askQuit(host::QuitUnsavedPrompt(texts_.lang))) return false;
  }
  if (options_.saveSettings && !options_.settingsFile.empty()) {
    return saveSettings(options_.settingsFile);
  }
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (abandoned_) return event->accept();
  if (busy_) {
    // Browse is under way, maybe waiting for a server: the user decides, and a quit then ends
    // the waits and closes the window once Browse has returned, writing nothing.
    event->ignore();
    if (quitPending_ || !askQuit(host::QuitWhileBusyPrompt(texts_.lang))) return;
    quitPending_ = abandoned_ = true;
    site_->stopWaiting();
    return;
  }
  quitPending_ = false;
  if (mayQuit()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace gui
