// The terminal as the interactive host sees it: a size, a screen to draw and the user's input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/TreeInput.h"
#include "opcbrowse/Grid.h"

namespace opcbrowse {

struct MouseInput {
  enum class Action { Press, Release, WheelUp, WheelDown };
  Action action = Action::Press;
  int16_t button = 1;  // 1 left, 2 right, 4 middle, as the tree's events count them
  int16_t shift = 0;   // 1 Shift, 2 Ctrl, 4 Alt
  int col = 0;
  int row = 0;
};

struct Input {
  enum class Kind { Char, Key, Mouse, Resize };
  Kind kind = Kind::Char;
  char32_t ch = 0;                           // Kind::Char
  host::HostKey key = host::HostKey::Enter;  // Kind::Key
  MouseInput mouse;                          // Kind::Mouse

  static Input Char(char32_t c) {
    Input in;
    in.ch = c;
    return in;
  }
  static Input Key(host::HostKey k) {
    Input in;
    in.kind = Kind::Key;
    in.key = k;
    return in;
  }
  static Input Mouse(MouseInput m) {
    Input in;
    in.kind = Kind::Mouse;
    in.mouse = m;
    return in;
  }
  static Input Resize() {
    Input in;
    in.kind = Kind::Resize;
    return in;
  }
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual int cols() const = 0;
  virtual int rows() const = 0;
  virtual void draw(const Grid& grid) = 0;
  // The next input, waiting at most timeoutMs (-1: until there is one); none when the time ran
  // out or the input has ended.
  virtual std::optional<Input> poll(int timeoutMs) = 0;
  // True once no input will come any more (the terminal was closed).
  virtual bool closed() const { return false; }
  // Drops what was typed but not read yet.
  virtual void discardTypeAhead() {}
  // Blocks for the given time without reading input.
  virtual void pause(int milliseconds) = 0;
  // Around each call of a server, in which no input is read while it waits: a terminal may
  // watch for Ctrl-C meanwhile by other means. callEnded returns once the terminal may be used.
  virtual void callStarted() {}
  virtual void callEnded() {}
  // Ctrl-C: a terminal may end the program here (given back, nothing written, status 130)
  // rather than let the session close its connections first.
  virtual void interrupted() {}
  // Whether the terminal shows line drawing and arrows (else plain ASCII), and colours.
  virtual bool lineDrawing() const { return true; }
  virtual bool colour() const { return false; }
  // Asks for a secret (a password) with the prompt, without echoing it; none when no one can
  // answer.
  virtual std::optional<std::string> readSecret(const std::u16string& prompt) {
    return std::nullopt;
  }
};

}  // namespace opcbrowse
