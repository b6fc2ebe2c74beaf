// The terminal through ncursesw: wide characters, attributes, keys and the mouse.
#pragma once

#include <cwchar>

#include "opcbrowse/Terminal.h"

struct screen;  // the ncurses screen

namespace opcbrowse {

// Takes over the terminal while it lives (the screen is restored on destruction).
class CursesTerminal : public Terminal {
 public:
  // A terminal that cannot be used (not a terminal, TERM unset, unknown, "dumb" or without cursor
  // addressing) is failure 75 whose description says why.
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
  bool lineDrawing() const override { return lineDrawing_; }
  bool colour() const override { return colour_; }

 private:
  std::optional<Input> keyInput(wint_t code);
  std::optional<Input> charInput(wint_t code);
  std::optional<Input> escape();
  std::optional<Input> mouse();
  // A mouse report in the extended (SGR) form, ESC [ < b ; x ; y M|m, after its "<".
  std::optional<Input> sgrMouse();
  ::screen* screen_ = nullptr;
  bool closed_ = false;
  bool lineDrawing_ = true;
  bool colour_ = false;
  bool ownSgrMouse_ = false;  // the terminal description does not know SGR reports: we read them
};

}  // namespace opcbrowse
