// This file implements the interactive host's site and input mapping.
#include "opcbrowse/TerminalHost.h"

#include "opcbrowse/CellGeometry.h"

namespace opcbrowse {

using platform::MsgButtons;
using platform::MsgResult;

void TerminalHost::redraw() {
  terminal_.draw(Render(*control_, ui_, terminal_.cols(), terminal_.rows()));
}

void TerminalHost::fitControl() {
  Extent e = ControlExtent(terminal_.cols(), terminal_.rows());
  control_->SetExtent(e.width, e.height);
  control_->Resize();
}

Command TerminalHost::handle(const Input& input) {
  if (input.kind == Input::Kind::Resize) {
    fitControl();
    return Command::None;
  }
  if (!(input.kind == Input::Kind::Mouse && input.mouse.action == MouseInput::Action::Release)) {
    ui_.status.clear();
  }
  Command command = Command::None;
  widgets::TreeView& tvw = control_->tvw();
  switch (input.kind) {
    case Input::Kind::Char:
      if (input.ch == 3) {
        command = Command::Abort;  // Ctrl-C: leave without writing anything
      } else {
        TypeCharacter(tvw, input.ch);
      }
      break;
    case Input::Kind::Key:
      switch (input.key) {
        case HostKey::F2:
          command = Command::Save;
          break;
        case HostKey::F5:
          command = Command::Browse;
          break;
        case HostKey::F10:
        case HostKey::Escape:
          command = Command::Quit;
          break;
        default:
          PressKey(tvw, input.key);
          break;
      }
      break;
    case Input::Kind::Mouse:
      mouse(input.mouse);
      break;
    default:
      break;
  }
  if (!busy_) return command;
  if (command == Command::Quit || command == Command::Abort) held_ = command;
  return Command::None;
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

std::optional<MsgResult> TerminalHost::answer(const Input& input) {
  MessageDialog& d = *ui_.dialog;
  bool yesNo = d.buttons == MsgButtons::YesNo;
  if (input.kind == Input::Kind::Char) {
    char32_t c = input.ch;
    if (c == U' ') return d.focus;
    if (yesNo && (c == U'y' || c == U'Y' || c == U'j' || c == U'J')) return MsgResult::Yes;
    if (yesNo && (c == U'n' || c == U'N')) return MsgResult::No;
    if (!yesNo && (c == U'o' || c == U'O')) return MsgResult::OK;
    return std::nullopt;
  }
  if (input.kind == Input::Kind::Key) {
    switch (input.key) {
      case HostKey::Enter:
        return d.focus;
      case HostKey::Escape:
        if (!yesNo) return MsgResult::OK;  // a Yes/No box has no way out but its buttons
        break;
      case HostKey::Tab:
      case HostKey::BackTab:
      case HostKey::Left:
      case HostKey::Right:
        if (yesNo) d.focus = d.focus == MsgResult::Yes ? MsgResult::No : MsgResult::Yes;
        break;
      default:
        break;
    }
    return std::nullopt;
  }
  if (input.kind == Input::Kind::Mouse && input.mouse.button == widgets::kLeftButton) {
    DialogLayout layout = LayoutDialog(d, ui_.english, terminal_.cols(), terminal_.rows());
    std::optional<MsgResult> under;
    for (const auto& [button, rect] : layout.buttons) {
      if (rect.contains(input.mouse.col, input.mouse.row)) under = button;
    }
    if (input.mouse.action == MouseInput::Action::Press) {
      pressedButton_ = under;
      if (under) d.focus = *under;
    } else if (input.mouse.action == MouseInput::Action::Release) {
      if (under && pressedButton_ == under) return under;
      pressedButton_.reset();
    }
  }
  if (input.kind == Input::Kind::Resize) fitControl();
  return std::nullopt;
}

MsgResult TerminalHost::messageBox(const std::u16string& prompt, MsgButtons buttons,
                                   const std::u16string& title) {
  MsgResult initial = buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::OK;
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

void TerminalHost::processPendingMessages() {
  redraw();
  bool wasBusy = std::exchange(busy_, true);
  while (std::optional<Input> input = terminal_.poll(0)) handle(*input);
  busy_ = wasBusy;
}

}  // namespace opcbrowse
