// This file implements the terminal through ncursesw.
#include "CursesTerminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "opcbrowse/PasswordPrompt.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcbrowse {

namespace {

// The colour pairs, numbered as the cell colours (Grid.h).
void InitColours() {
  start_color();
  use_default_colors();
  init_pair(1, COLOR_BLUE, -1);    // folders
  init_pair(2, COLOR_YELLOW, -1);  // partly selected
  init_pair(3, COLOR_GREEN, -1);   // to add
  init_pair(4, COLOR_CYAN, -1);    // to change
  init_pair(5, COLOR_RED, -1);     // to remove
}

attr_t CursesAttr(uint8_t attr) {
  attr_t out = A_NORMAL;
  if (attr & kReverse) out |= A_REVERSE;
  if (attr & kDim) out |= A_DIM;
  if (attr & kBold) out |= A_BOLD;
  return out;
}

// The colour pair of a cell's colour (0: the terminal's own).
short CursesPair(uint8_t attr, bool colour) {
  return colour ? short((attr & kColourMask) >> 3) : short(0);
}

[[noreturn]] void Unusable(const std::string& why) {
  throw platform::ComError(platform::err::kFileAccess, platform::FromUtf8(why));
}

// A terminfo string capability, or null when the terminal has none.
const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// Refuses what would give a broken screen, before anything is drawn.
void CheckTerminal() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    Unusable("standard input and output are not a terminal (opcbrowse run SCRIPT needs none)");
  }
  const char* term = std::getenv("TERM");
  std::string name = term != nullptr ? term : "";
  if (name.empty() || name == "dumb") {
    Unusable("the terminal (TERM=" + name + ") cannot show the browser: no cursor addressing");
  }
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    Unusable("the terminal type TERM=" + name + " is not known here");
  }
  bool addressing = Capability("cup") != nullptr;
  del_curterm(cur_term);  // newterm reads the description again
  if (!addressing) {
    Unusable("the terminal (TERM=" + name + ") cannot show the browser: no cursor addressing");
  }
}

// Whether the terminal has hung up or its input is gone; a read that failed for any other reason
// (a byte that is no character of the locale) is no end of the input.
bool InputGone() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) < 0) return false;
  return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool Utf8Locale() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// NO_COLOR set to anything but the empty text turns colours off (no-color.org).
bool ColourWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

// How long the rest of a character's bytes may take after its first.
constexpr int kSequenceMs = 50;

std::optional<host::HostKey> KeyOf(wint_t code) {
  switch (code) {
    case KEY_UP:
      return host::HostKey::Up;
    case KEY_DOWN:
      return host::HostKey::Down;
    case KEY_LEFT:
      return host::HostKey::Left;
    case KEY_RIGHT:
      return host::HostKey::Right;
    case KEY_HOME:
      return host::HostKey::Home;
    case KEY_END:
      return host::HostKey::End;
    case KEY_PPAGE:
      return host::HostKey::PageUp;
    case KEY_NPAGE:
      return host::HostKey::PageDown;
    case KEY_ENTER:
      return host::HostKey::Enter;
    case KEY_BTAB:
      return host::HostKey::BackTab;
    case KEY_BACKSPACE:
      return host::HostKey::Backspace;
    case KEY_DC:
      return host::HostKey::Delete;
    case KEY_IC:
      return host::HostKey::Insert;
    default:
      break;
  }
  if (code == KEY_F(15)) return host::HostKey::ShiftF3;  // Shift adds 12 to the function keys
  if (code >= KEY_F(1) && code <= KEY_F(12)) {
    return static_cast<host::HostKey>(static_cast<int>(host::HostKey::F1) + int(code - KEY_F(1)));
  }
  return std::nullopt;
}

}  // namespace

CursesTerminal::CursesTerminal() {
  std::setlocale(LC_ALL, "");
  CheckTerminal();
  set_escdelay(25);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) Unusable("the terminal cannot be used");
  set_term(screen_);
  lineDrawing_ = Utf8Locale() && Capability("acsc") != nullptr;
  colour_ = has_colors() && ColourWanted();
  if (colour_) InitColours();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  curs_set(0);
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED,
            nullptr);
  // Extended (SGR) reports have no limit of 223 columns; where the terminal description does
  // not ask for them, they are asked for here and read by escape().
  const char* reports = Capability("kmous");
  ownSgrMouse_ = reports == nullptr || std::strcmp(reports, "\033[<") != 0;
  if (ownSgrMouse_) {
    std::fputs("\033[?1006h", stdout);
    std::fflush(stdout);
  }
  interrupts_ = std::make_unique<InterruptWatch>(fileno(stdin), [this] { giveBack(); });
}

CursesTerminal::~CursesTerminal() {
  interrupts_.reset();
  giveBack();
  delscreen(screen_);
}

void CursesTerminal::giveBack() {
  if (std::exchange(givenBack_, true)) return;
  if (ownSgrMouse_) {
    std::fputs("\033[?1006l", stdout);
    std::fflush(stdout);
  }
  endwin();
}

void CursesTerminal::interrupted() { interrupts_->endProgram(); }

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
      setcchar(&cc, text, CursesAttr(cell.attr), CursesPair(cell.attr, colour_), nullptr);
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
    int code = getch();
    if (code == ERR) {
      // Waiting without a time limit fails only when the input is gone; anything else (a
      // signal) waits again.
      if (timeoutMs >= 0) return std::nullopt;
      if (InputGone()) {
        closed_ = true;
        return std::nullopt;
      }
      continue;
    }
    std::optional<Input> input = code >= KEY_MIN ? keyInput(wint_t(code))
                                 : code < 0x80   ? charInput(wint_t(code))
                                                 : multibyte(code);
    if (input || timeoutMs >= 0) return input;
  }
}

// The bytes of one character of the locale, decoded as the locale says (UTF-8 or any other). A
// byte that cannot begin or continue a character is dropped; one that ends a broken sequence
// is read again on its own, so that a key after a stray byte keeps its meaning.
std::optional<Input> CursesTerminal::multibyte(int first) {
  char bytes[MB_LEN_MAX];
  size_t count = 0;
  for (int code = first;;) {
    bytes[count++] = char(code);
    std::mbstate_t state{};
    wchar_t wide = 0;
    size_t used = std::mbrtowc(&wide, bytes, count, &state);
    if (used != size_t(-1) && used != size_t(-2)) return Input::Char(char32_t(wide));
    if (used == size_t(-1) || count == sizeof bytes) {
      if (count > 1) ungetch(code);
      return std::nullopt;
    }
    timeout(kSequenceMs);
    code = getch();
    if (code == ERR) return std::nullopt;
    if (code >= KEY_MIN || code < 0x80) {
      ungetch(code);
      return std::nullopt;
    }
  }
}

std::optional<Input> CursesTerminal::keyInput(wint_t code) {
  if (code == KEY_RESIZE) return Input::Resize();
  if (code == KEY_MOUSE) return mouse();
  if (std::optional<host::HostKey> key = KeyOf(code)) return Input::Key(*key);
  return std::nullopt;
}

std::optional<Input> CursesTerminal::charInput(wint_t code) {
  switch (code) {
    case 27:
      return escape();
    case '\r':
    case '\n':
      return Input::Key(host::HostKey::Enter);
    case '\t':
      return Input::Key(host::HostKey::Tab);
    case 127:
    case 8:
      return Input::Key(host::HostKey::Backspace);
    default:
      return Input::Char(static_cast<char32_t>(code));
  }
}

// A lone Esc is the key; an SGR mouse report is read; an escape sequence the terminal
// description does not know is read to its end and dropped, so that an unknown key never passes
// for Esc.
std::optional<Input> CursesTerminal::escape() {
  timeout(0);
  int code = getch();
  if (code == ERR) return Input::Key(host::HostKey::Escape);
  if (code != '[' && code != 'O') return std::nullopt;
  if ((code = getch()) == ERR) return std::nullopt;
  if (code == '<') return sgrMouse();
  while (!(code >= 0x40 && code <= 0x7E) && (code = getch()) != ERR) {
  }
  return std::nullopt;
}

std::optional<Input> CursesTerminal::sgrMouse() {
  int numbers[3] = {0, 0, 0};
  int field = 0;
  int code = 0;
  while ((code = getch()) != ERR) {
    if (code >= '0' && code <= '9' && field < 3) {
      numbers[field] = std::min(numbers[field] * 10 + int(code - '0'), 1 << 20);
    } else if (code == ';') {
      ++field;
    } else {
      break;
    }
  }
  if ((code != 'M' && code != 'm') || field != 2) return std::nullopt;
  int b = numbers[0];
  if (b & 32) return std::nullopt;  // motion
  MouseInput m;
  m.col = numbers[1] - 1;
  m.row = numbers[2] - 1;
  m.shift = int16_t(((b & 4) ? 1 : 0) | ((b & 16) ? 2 : 0) | ((b & 8) ? 4 : 0));
  if (b & 64) {
    if ((b & 3) > 1 || code == 'm') return std::nullopt;
    m.action = (b & 3) == 0 ? MouseInput::Action::WheelUp : MouseInput::Action::WheelDown;
    return Input::Mouse(m);
  }
  constexpr int16_t kButtons[3] = {1, 4, 2};  // left, middle, right as the tree counts them
  if ((b & 3) == 3) return std::nullopt;
  m.button = kButtons[b & 3];
  m.action = code == 'M' ? MouseInput::Action::Press : MouseInput::Action::Release;
  return Input::Mouse(m);
}

void CursesTerminal::discardTypeAhead() { flushinp(); }

void CursesTerminal::pause(int milliseconds) { napms(milliseconds); }

std::optional<std::string> CursesTerminal::readSecret(const std::u16string& prompt) {
  def_prog_mode();
  endwin();
  std::optional<std::string> secret = PromptSecret(platform::ToUtf8(prompt) + " ");
  reset_prog_mode();
  refresh();
  return secret;
}

}  // namespace opcbrowse
