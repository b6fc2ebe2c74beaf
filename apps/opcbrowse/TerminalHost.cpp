// This file implements the interactive host's site and input mapping.
#include "opcbrowse/TerminalHost.h"

#include <algorithm>

#include "host/ConnectQuestions.h"
#include "host/HostTexts.h"
#include "host/TreeItems.h"
#include "opcbrowse/CellGeometry.h"

namespace opcbrowse {

using platform::MsgButtons;
using platform::MsgResult;

namespace {

constexpr char32_t kCtrlC = 3;
constexpr char32_t kCtrlF = 6;
// The progress is drawn at most this often while Browse reads, and the clock is read only every
// kCallsPerClock server calls, so that watching costs the read next to nothing.
constexpr auto kDrawInterval = std::chrono::milliseconds(100);
constexpr uint32_t kCallsPerClock = 64;
// A sleep of the control is cut into slices this long, with a look at the input between them.
constexpr int kSleepSlice = 50;
// Work on many nodes that takes longer than this shows its progress and can be stopped.
constexpr auto kQuietWork = std::chrono::seconds(1);

}  // namespace

void TerminalHost::redraw() {
  ui_.busy = busy_;
  ui_.counts.reset();
  ui_.marks = nullptr;
  if (ui_.panels && !busy_ && control_->tvw().count() > 0) {
    ui_.counts = counter_.counts();
    ui_.marks = &counter_;
  }
  terminal_.draw(Render(*control_, ui_, terminal_.cols(), terminal_.rows()));
}

void TerminalHost::fitControl() {
  Extent e = ControlExtent(terminal_.cols(), terminal_.rows(), ui_);
  control_->SetExtent(e.width, e.height);
  control_->Resize();
  widgets::TreeView& tvw = control_->tvw();
  widgets::Node highlighted = tvw.selectedItem();
  if (!highlighted.isNothing() && tvw.rowOf(highlighted) >= 0) {
    tvw.scrollToRow(tvw.rowOf(highlighted));
  }
}

void TerminalHost::raiseChange() {
  ++changes_;
  counter_.invalidate();
}

Command TerminalHost::handle(const Input& input) {
  if (input.kind == Input::Kind::Char && input.ch == kCtrlC) leave();
  if (input.kind == Input::Kind::Resize) {
    fitControl();
    return Command::None;
  }
  if (!(input.kind == Input::Kind::Mouse && input.mouse.action == MouseInput::Action::Release)) {
    ui_.status.clear();
  }
  if (ui_.help) {
    helpInput(input);
    return Command::None;
  }
  Command command = Command::None;
  if (busy_) {
    // Inside Browse the tree is out of the user's reach; only leaving is remembered.
    if ((input.kind == Input::Kind::Key && input.key == host::HostKey::F10) ||
        (input.kind == Input::Kind::Char && input.ch == U'q')) {
      held_ = Command::Quit;
    }
    return Command::None;
  }
  if (ui_.view != host::ReviewView::All && reviewInput(input)) return Command::None;
  if (ui_.find && findInput(input)) return Command::None;
  switch (input.kind) {
    case Input::Kind::Char:
      command = character(input.ch);
      break;
    case Input::Kind::Key:
      command = key(input.key);
      break;
    case Input::Kind::Mouse:
      mouse(input.mouse);
      break;
    default:
      break;
  }
  return command;
}

// Characters the control only consumes may be the host's; space and '+', '-', '*' stay the tree's.
Command TerminalHost::character(char32_t ch) {
  widgets::TreeView& tvw = control_->tvw();
  switch (ch) {
    case U'/':
    case kCtrlF:
      // The last pattern comes back to be edited.
      ui_.find = FindLine{};
      if (!lastPattern_.empty()) {
        search(lastPattern_);
        ui_.find->offered = true;
        showMatch(finder_.show(tvw));
      }
      return Command::None;
    case U'?':
      openHelp();
      return Command::None;
    case U'q':
      return Command::Quit;
    case U'v':
      showView(host::NextView(ui_.view));
      return Command::None;
    case U'n':
      showMatch(finder_.next(tvw));
      return Command::None;
    case U'N':
      showMatch(finder_.previous(tvw));
      return Command::None;
    case U'a':
    case U'A':
      selectMatches(ch == U'a');
      return Command::None;
    default:
      host::TypeCharacter(tvw, ch);
      return Command::None;
  }
}

Command TerminalHost::key(host::HostKey key) {
  widgets::TreeView& tvw = control_->tvw();
  switch (key) {
    case host::HostKey::F1:
      openHelp();
      return Command::None;
    case host::HostKey::F2:
      return Command::Save;
    case host::HostKey::F3:
      showMatch(finder_.next(tvw));
      return Command::None;
    case host::HostKey::ShiftF3:
      showMatch(finder_.previous(tvw));
      return Command::None;
    case host::HostKey::F5:
      return Command::Browse;
    case host::HostKey::F10:
      return Command::Quit;
    case host::HostKey::Escape:
      return Command::None;  // Esc closes what is open; in the tree nothing is
    default:
      host::PressKey(tvw, key);
      return Command::None;
  }
}

bool TerminalHost::findInput(const Input& input) {
  widgets::TreeView& tvw = control_->tvw();
  if (input.kind == Input::Kind::Key && input.key == host::HostKey::Escape) {
    ui_.find.reset();
    finder_.clear();
    return true;
  }
  if (input.kind == Input::Kind::Key && input.key == host::HostKey::Enter) {
    if (!ui_.find->editing) showMatch(finder_.next(tvw));
    ui_.find->editing = false;
    ui_.find->offered = false;
    return true;
  }
  if (!ui_.find->editing) return false;
  bool offered = std::exchange(ui_.find->offered, false);
  if (input.kind == Input::Kind::Char && input.ch >= U' ' && input.ch != 0x7F) {
    search((offered ? std::u16string() : finder_.pattern()) + host::CodeUnits(input.ch));
    showMatch(finder_.show(tvw));
    return true;
  }
  if (input.kind == Input::Kind::Key && input.key == host::HostKey::Backspace) {
    std::u16string pattern = finder_.pattern();
    host::DropLastCharacter(pattern);
    search(pattern);
    showMatch(finder_.show(tvw));
    return true;
  }
  ui_.find->editing = false;  // another key ends typing and acts as always
  return false;
}

void TerminalHost::showView(host::ReviewView view) {
  ui_.find.reset();
  finder_.clear();
  ui_.view = view;
  ui_.reviewCursor = 0;
  ui_.reviewTop = 0;
  refreshReview(1);
}

void TerminalHost::refreshReview(int direction) {
  ui_.review = host::ReviewRows(control_->tvw(), counter_, ui_.view, ui_.language);
  int last = int(ui_.review.size()) - 1;
  int& cursor = ui_.reviewCursor;
  cursor = std::clamp(cursor, 0, std::max(0, last));
  // The cursor rests on items, not on the lines of their folders.
  auto folder = [&](int i) { return ui_.review[size_t(i)].kind == host::ReviewRow::Kind::Folder; };
  for (int step : {direction, -direction}) {
    while (cursor >= 0 && cursor <= last && folder(cursor) && cursor + step >= 0 &&
           cursor + step <= last) {
      cursor += step;
    }
  }
  int shown = std::max(1, LayoutScreen(ui_, terminal_.cols(), terminal_.rows()).control.rows - 1);
  ui_.reviewTop =
      std::clamp(ui_.reviewTop, std::max(0, ui_.reviewCursor - shown + 1), ui_.reviewCursor);
  if (ui_.reviewCursor <= last) {
    const host::ReviewRow& row = ui_.review[size_t(ui_.reviewCursor)];
    if (row.kind == host::ReviewRow::Kind::Item) control_->tvw().setSelectedItem(row.node);
  }
}

// In a review view the moves go through its rows and Space ticks the item at the cursor through
// the control; v goes on to the next view, Esc back to the tree. The host's keys (help, browse,
// save, quit) act as always; what would act on the hidden tree does nothing.
bool TerminalHost::reviewInput(const Input& input) {
  int page = std::max(1, LayoutScreen(ui_, terminal_.cols(), terminal_.rows()).control.rows - 2);
  int& cursor = ui_.reviewCursor;
  int direction = 1;
  if (input.kind == Input::Kind::Char) {
    if (input.ch == U' ') {
      if (size_t(cursor) < ui_.review.size() &&
          ui_.review[size_t(cursor)].kind == host::ReviewRow::Kind::Item) {
        host::ToggleAsUser(control_->tvw(), ui_.review[size_t(cursor)].node);
      }
    } else if (input.ch == U'v') {
      showView(host::NextView(ui_.view));
      return true;
    } else if (input.ch == U'q' || input.ch == U'?') {
      return false;
    }
    refreshReview();
    return true;
  }
  if (input.kind != Input::Kind::Key) return true;
  switch (input.key) {
    case host::HostKey::Up:
      --cursor;
      direction = -1;
      break;
    case host::HostKey::Down:
      ++cursor;
      break;
    case host::HostKey::PageUp:
      cursor -= page;
      direction = -1;
      break;
    case host::HostKey::PageDown:
      cursor += page;
      break;
    case host::HostKey::Home:
      cursor = 0;
      break;
    case host::HostKey::End:
      cursor = int(ui_.review.size());
      direction = -1;
      break;
    case host::HostKey::Escape:
      showView(host::ReviewView::All);
      return true;
    case host::HostKey::F1:
    case host::HostKey::F2:
    case host::HostKey::F5:
    case host::HostKey::F10:
      return false;
    default:
      break;
  }
  refreshReview(direction);
  return true;
}

void TerminalHost::selectMatches(bool select) {
  if (finder_.matches().empty()) return;
  const size_t total = finder_.matches().size();
  const auto start = std::chrono::steady_clock::now();
  bool stopped = false;
  // Past a second the progress shows and Esc stops between two chunks, the tree consistent.
  auto keepGoing = [&](size_t done) {
    if (std::chrono::steady_clock::now() - start < kQuietWork) return true;
    ui_.status = host::SelectingMatchesText(select, int32_t(done * 100 / total), ui_.language);
    redraw();
    while (std::optional<Input> input = terminal_.poll(0)) {
      if (input->kind == Input::Kind::Char && input->ch == kCtrlC) leave();
      if (input->kind == Input::Kind::Key && input->key == host::HostKey::Escape) stopped = true;
    }
    return !stopped;
  };
  int32_t changed = finder_.selectAll(*control_, select, keepGoing);
  ui_.status = host::SelectedMatchesText(select, changed, stopped, ui_.language);
  search(finder_.pattern());  // the folders' states changed, not the matches
}

void TerminalHost::search(std::u16string pattern) {
  finder_.search(control_->tvw(), std::move(pattern));
  bool editing = !ui_.find || ui_.find->editing;
  ui_.find =
      FindLine{finder_.pattern(), finder_.current(), int32_t(finder_.matches().size()), editing};
  if (!finder_.pattern().empty()) lastPattern_ = finder_.pattern();
}

void TerminalHost::showMatch(bool found) {
  if (!ui_.find) return;
  ui_.find->current = found ? finder_.current() : ui_.find->current;
}

void TerminalHost::mouse(const MouseInput& m) {
  widgets::TreeView& tvw = control_->tvw();
  float x = ColumnCenter(m.col) - tvw.left();
  float y = RowCenter(m.row) - tvw.top();
  switch (m.action) {
    case MouseInput::Action::Press:
      tvw.mouseDown(m.button, m.shift, x, y);
      break;
    case MouseInput::Action::Release:
      tvw.mouseUp(m.button, m.shift, x, y);
      break;
    case MouseInput::Action::WheelUp:
    case MouseInput::Action::WheelDown:
      if (tvw.enabled() && tvw.visible()) {
        int step = m.action == MouseInput::Action::WheelUp ? -3 : 3;
        tvw.setTopRow(tvw.topRow() + step);
      }
      break;
  }
}

TerminalHost::DialogClick TerminalHost::dialogClick(const MouseInput& m,
                                                    const std::vector<Rect>& cells) {
  std::optional<size_t> under;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].contains(m.col, m.row)) under = i;
  }
  if (m.action == MouseInput::Action::Press) {
    pressedButton_ = under;
    return {under, std::nullopt};
  }
  if (m.action == MouseInput::Action::Release) {
    if (under && pressedButton_ == under) return {std::nullopt, under};
    pressedButton_.reset();
  }
  return {};
}

std::optional<MsgResult> TerminalHost::answer(const Input& input) {
  MessageDialog& d = *ui_.dialog;
  bool yesNo = d.buttons == MsgButtons::YesNo;
  if (input.kind == Input::Kind::Char) {
    char32_t c = input.ch;
    if (c == kCtrlC) leave();
    if (c == U' ') return d.focus;
    if (yesNo && (c == U'y' || c == U'Y' || c == U'j' || c == U'J')) return MsgResult::Yes;
    if (yesNo && (c == U'n' || c == U'N')) return MsgResult::No;
    if (!yesNo && (c == U'o' || c == U'O')) return MsgResult::OK;
    return std::nullopt;
  }
  if (input.kind == Input::Kind::Key) {
    switch (input.key) {
      case host::HostKey::Enter:
        return d.focus;
      case host::HostKey::Escape:
        if (!yesNo) return MsgResult::OK;  // a Yes/No box has no way out but its buttons
        break;
      case host::HostKey::Tab:
      case host::HostKey::BackTab:
      case host::HostKey::Left:
      case host::HostKey::Right:
        if (yesNo) d.focus = d.focus == MsgResult::Yes ? MsgResult::No : MsgResult::Yes;
        break;
      default:
        break;
    }
    return std::nullopt;
  }
  if (input.kind == Input::Kind::Mouse && input.mouse.button == widgets::kLeftButton) {
    DialogLayout layout = LayoutDialog(d, ui_.language, terminal_.cols(), terminal_.rows());
    std::vector<Rect> cells;
    for (const auto& [button, rect] : layout.buttons) cells.push_back(rect);
    const DialogClick click = dialogClick(input.mouse, cells);
    if (click.pressed) d.focus = layout.buttons[*click.pressed].first;
    if (click.clicked) return layout.buttons[*click.clicked].first;
  }
  if (input.kind == Input::Kind::Resize) fitControl();
  return std::nullopt;
}

void TerminalHost::openHelp() {
  ui_.help = true;
  ui_.helpTop = 0;
}

// The arrows and pages scroll a help taller than the screen; any other key closes it.
void TerminalHost::helpInput(const Input& input) {
  if (input.kind == Input::Kind::Mouse) return;
  if (input.kind == Input::Kind::Key) {
    int page = std::max(1, terminal_.rows() - 3);
    switch (input.key) {
      case host::HostKey::Up:
        ui_.helpTop = std::max(0, ui_.helpTop - 1);
        return;
      case host::HostKey::Down:
        ++ui_.helpTop;
        return;
      case host::HostKey::PageUp:
        ui_.helpTop = std::max(0, ui_.helpTop - page);
        return;
      case host::HostKey::PageDown:
        ui_.helpTop += page;
        return;
      default:
        break;
    }
  }
  if (input.kind != Input::Kind::Resize) ui_.help = false;
}

MsgResult TerminalHost::messageBox(const std::u16string& prompt, MsgButtons buttons,
                                   const std::u16string& title) {
  return ask(prompt, buttons, title, buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::OK);
}

MsgResult TerminalHost::ask(const std::u16string& prompt, MsgButtons buttons,
                            const std::u16string& title, MsgResult initial) {
  std::optional<MessageDialog> outer =
      std::exchange(ui_.dialog, MessageDialog{prompt, title, buttons, initial});
  pressedButton_.reset();
  terminal_.discardTypeAhead();  // keys typed before the box was shown do not answer it
  std::optional<MsgResult> chosen;
  while (!chosen) {
    redraw();
    std::optional<Input> input = terminal_.poll(-1);
    if (!input) {
      // No one is left to ask: OK, or No, which ends a wait rather than prolonging it.
      if (terminal_.closed()) chosen = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::OK;
      continue;
    }
    chosen = answer(*input);
  }
  ui_.dialog = std::move(outer);
  redraw();
  return *chosen;
}

size_t TerminalHost::choose(const std::u16string& prompt, const std::u16string& title,
                            std::vector<std::u16string> choices) {
  MessageDialog dialog{prompt, title, MsgButtons::OK, MsgResult::OK, std::move(choices), 0};
  dialog.choice = dialog.choices.size() - 1;
  const size_t cancel = dialog.choice;
  std::optional<MessageDialog> outer = std::exchange(ui_.dialog, std::move(dialog));
  pressedButton_.reset();
  terminal_.discardTypeAhead();
  std::optional<size_t> chosen;
  while (!chosen) {
    redraw();
    std::optional<Input> input = terminal_.poll(-1);
    if (!input) {
      if (terminal_.closed()) chosen = cancel;
      continue;
    }
    chosen = answerChoice(*input);
  }
  ui_.dialog = std::move(outer);
  redraw();
  return *chosen;
}

std::optional<size_t> TerminalHost::answerChoice(const Input& input) {
  MessageDialog& d = *ui_.dialog;
  const size_t count = d.choices.size();
  if (input.kind == Input::Kind::Char) {
    if (input.ch == kCtrlC) leave();
    if (input.ch == U' ') return d.choice;
    return std::nullopt;
  }
  if (input.kind == Input::Kind::Key) {
    switch (input.key) {
      case host::HostKey::Enter:
        return d.choice;
      case host::HostKey::Escape:
        return count - 1;
      case host::HostKey::Tab:
      case host::HostKey::Right:
        d.choice = (d.choice + 1) % count;
        break;
      case host::HostKey::BackTab:
      case host::HostKey::Left:
        d.choice = (d.choice + count - 1) % count;
        break;
      default:
        break;
    }
    return std::nullopt;
  }
  if (input.kind == Input::Kind::Mouse && input.mouse.button == widgets::kLeftButton) {
    const DialogClick click = dialogClick(
        input.mouse, LayoutDialog(d, ui_.language, terminal_.cols(), terminal_.rows()).choices);
    if (click.pressed) d.choice = *click.pressed;
    if (click.clicked) return click.clicked;
  }
  if (input.kind == Input::Kind::Resize) fitControl();
  return std::nullopt;
}

// The questions come in the middle of a server call (the connect): while one is open the
// terminal is the host's, as between calls.
opcua::TrustAnswer TerminalHost::askTrust(const opcua::TrustQuestion& question) {
  terminal_.callEnded();
  const size_t choice =
      choose(host::TrustQuestionText(question, ui_.language),
             host::TrustQuestionTitle(ui_.language), host::TrustChoices(ui_.language));
  terminal_.callStarted();
  return host::TrustAnswerOf(choice);
}

std::optional<std::string> TerminalHost::askPassword(const std::string& userName, bool again) {
  terminal_.callEnded();
  std::optional<std::string> password =
      terminal_.readSecret(host::PasswordQuestionText(userName, again, ui_.language));
  redraw();
  terminal_.callStarted();
  return password;
}

std::optional<std::u16string> TerminalHost::editLine(const std::u16string& prompt,
                                                     std::u16string text) {
  ui_.editor = LineEditor{prompt, std::move(text)};
  terminal_.discardTypeAhead();  // keys typed before the line was shown do not edit it
  std::optional<std::u16string> result;
  while (true) {
    redraw();
    std::optional<Input> input = terminal_.poll(-1);
    if (!input) {
      if (terminal_.closed()) break;
      continue;
    }
    if (input->kind == Input::Kind::Char && input->ch == kCtrlC) leave();
    if (input->kind == Input::Kind::Resize) fitControl();
    if (input->kind == Input::Kind::Char && input->ch >= U' ' && input->ch != 0x7F) {
      ui_.editor->text += host::CodeUnits(input->ch);
    }
    if (input->kind != Input::Kind::Key) continue;
    if (input->key == host::HostKey::Backspace) host::DropLastCharacter(ui_.editor->text);
    if (input->key == host::HostKey::Escape) break;
    if (input->key == host::HostKey::Enter) {
      result = ui_.editor->text;
      break;
    }
  }
  ui_.editor.reset();
  redraw();
  return result;
}

void TerminalHost::drainInput() {
  // Busy while it looks, also when Ctrl-C ends the look.
  struct BusyScope {
    bool& busy;
    bool was = std::exchange(busy, true);
    ~BusyScope() { busy = was; }
  } scope{busy_};
  while (std::optional<Input> input = terminal_.poll(0)) handle(*input);
}

void TerminalHost::processPendingMessages() {
  redraw();
  drainInput();
}

void TerminalHost::sleep(int milliseconds) {
  for (int left = milliseconds; left > 0; left -= kSleepSlice) {
    drainInput();
    terminal_.pause(std::min(left, kSleepSlice));
  }
  drainInput();
}

void TerminalHost::leave() {
  aborted_ = true;
  terminal_.interrupted();
  throw SessionAborted();
}

void TerminalHost::serverCalled() {
  showProgress();
  terminal_.callStarted();
}

void TerminalHost::serverReturned() { terminal_.callEnded(); }

void TerminalHost::showProgress() {
  // Only inside Browse, and never again once the session is ending: the control may still call
  // its server while it is destroyed, where nothing may be thrown.
  if (!busy_ || aborted_ || ++serverCalls_ % kCallsPerClock != 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < kDrawInterval) return;
  lastDraw_ = now;
  drainInput();
  redraw();
}

}  // namespace opcbrowse
