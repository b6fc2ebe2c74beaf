// This file implements the terminal through ncursesw.
#include "CursesTerminal.h"

#include <curses.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcbrowse {

namespace {

attr_t CursesAttr(uint8_t attr) {
  attr_t out = A_NORMAL;
  if (attr & kReverse) out |= A_REVERSE;
  if (attr & kDim) out |= A_DIM;
  if (attr & kBold) out |= A_BOLD;
  return out;
}

std::optional<HostKey> KeyOf(wint_t code) {
  switch (code) {
    case KEY_UP:
      return HostKey::Up;
    case KEY_DOWN:
      return HostKey::Down;
    case KEY_LEFT:
      return HostKey::Left;
    case KEY_RIGHT:
      return HostKey::Right;
    case KEY_HOME:
      return HostKey::Home;
    case KEY_END:
      return HostKey::End;
    case KEY_PPAGE:
      return HostKey::PageUp;
    case KEY_NPAGE:
      return HostKey::PageDown;
    case KEY_ENTER:
      return HostKey::Enter;
    case KEY_BTAB:
      return HostKey::BackTab;
    case KEY_BACKSPACE:
      return HostKey::Backspace;
    case KEY_DC:
      return HostKey::Delete;
    case KEY_IC:
      return HostKey::Insert;
    default:
      break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(12)) {
    return static_cast<HostKey>(static_cast<int>(HostKey::F1) + int(code - KEY_F(1)));
  }
  return std::nullopt;
}

}  // namespace

CursesTerminal::CursesTerminal() {
  std::setlocale(LC_ALL, "");
  set_escdelay(25);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw platform::ComError(platform::err::kFileAccess,
                             platform::FromUtf8(std::string("cannot use the terminal (TERM=") +
                                                (term != nullptr ? term : "") + ")"));
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  curs_set(0);
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED,
            nullptr);
}

CursesTerminal::~CursesTerminal() {
  endwin();
  delscreen(screen_);
}

int CursesTerminal::cols() const { return COLS; }
int CursesTerminal::rows() const { return LINES; }

void CursesTerminal::draw(const Grid& grid) {
  erase();
  for (int r = 0; r < grid.rows() && r < LINES; ++r) {
    for (int c = 0; c < grid.cols() && c < COLS; ++c) {
      const Cell& cell = grid.at(c, r);
      if (cell.ch == 0) continue;
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
      cchar_t cc;
      setcchar(&cc, text, CursesAttr(cell.attr), 0, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  refresh();
}

std::optional<Input> CursesTerminal::mouse() {
  MEVENT e;
  if (getmouse(&e) != OK) return std::nullopt;
  MouseInput m;
  m.col = e.x;
  m.row = e.y;
  m.shift = int16_t(((e.bstate & BUTTON_SHIFT) ? 1 : 0) | ((e.bstate & BUTTON_CTRL) ? 2 : 0) |
                    ((e.bstate & BUTTON_ALT) ? 4 : 0));
  if (e.bstate & BUTTON4_PRESSED) {
    m.action = MouseInput::Action::WheelUp;
  } else if (e.bstate & BUTTON5_PRESSED) {
    m.action = MouseInput::Action::WheelDown;
  } else {
    bool press = e.bstate & (BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED);
    m.action = press ? MouseInput::Action::Press : MouseInput::Action::Release;
    if (e.bstate & (BUTTON1_PRESSED | BUTTON1_RELEASED)) m.button = 1;
    if (e.bstate & (BUTTON2_PRESSED | BUTTON2_RELEASED)) m.button = 4;
    if (e.bstate & (BUTTON3_PRESSED | BUTTON3_RELEASED)) m.button = 2;
  }
  return Input::Mouse(m);
}

std::optional<Input> CursesTerminal::poll(int timeoutMs) {
  while (true) {
    timeout(timeoutMs);
    wint_t code = 0;
    int kind = get_wch(&code);
    if (kind == ERR) {
      // Waiting without a time limit fails only when the input is gone.
      if (timeoutMs < 0) closed_ = true;
      return std::nullopt;
    }
    std::optional<Input> input = kind == KEY_CODE_YES ? keyInput(code) : charInput(code);
    if (input || timeoutMs >= 0) return input;
  }
}

std::optional<Input> CursesTerminal::keyInput(wint_t code) {
  if (code == KEY_RESIZE) return Input::Resize();
  if (code == KEY_MOUSE) return mouse();
  if (std::optional<HostKey> key = KeyOf(code)) return Input::Key(*key);
  return std::nullopt;
}

std::optional<Input> CursesTerminal::charInput(wint_t code) {
  switch (code) {
    case 27:
      return escape();
    case '\r':
    case '\n':
      return Input::Key(HostKey::Enter);
    case '\t':
      return Input::Key(HostKey::Tab);
    case 127:
    case 8:
      return Input::Key(HostKey::Backspace);
    default:
      return Input::Char(static_cast<char32_t>(code));
  }
}

// A lone Esc is the key; an escape sequence the terminal description does not know is read to
// its end and dropped, so that an unknown key never passes for Esc.
std::optional<Input> CursesTerminal::escape() {
  timeout(0);
  wint_t code = 0;
  if (get_wch(&code) == ERR) return Input::Key(HostKey::Escape);
  if (code != '[' && code != 'O') return std::nullopt;
  while (get_wch(&code) != ERR && !(code >= 0x40 && code <= 0x7E)) {
  }
  return std::nullopt;
}

void CursesTerminal::discardTypeAhead() { flushinp(); }

void CursesTerminal::pause(int milliseconds) { napms(milliseconds); }

}  // namespace opcbrowse
