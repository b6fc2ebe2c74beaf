// The terminal through ncursesw: wide characters, attributes, keys and the mouse.
#pragma once

#include <cwchar>

#include "opcbrowse/Terminal.h"

struct screen;  // the ncurses screen

namespace opcbrowse {

// Takes over the terminal while it lives (the screen is restored on destruction).
class CursesTerminal : public Terminal {
 public:
  // A terminal that cannot be used (no terminal, unknown TERM) is failure 75.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  int cols() const override;
  int rows() const override;
  void draw(const Grid& grid) override;
  std::optional<Input> poll(int timeoutMs) override;
  bool closed() const override { return closed_; }
  void discardTypeAhead() override;
  void pause(int milliseconds) override;

 private:
  std::optional<Input> keyInput(wint_t code);
  std::optional<Input> charInput(wint_t code);
  std::optional<Input> escape();
  std::optional<Input> mouse();
  ::screen* screen_ = nullptr;
  bool closed_ = false;
};

}  // namespace opcbrowse
