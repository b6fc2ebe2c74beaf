// The terminal through ncursesw: wide characters, attributes, keys and the mouse.
#pragma once

#include <cwchar>
#include <memory>

#include "InterruptWatch.h"
#include "opcbrowse/Terminal.h"

struct screen;  // the ncurses screen

namespace opcbrowse {

// Takes over the terminal while it lives (the screen is restored on destruction). Ctrl-C ends
// the program at once: read as a key, or, while a server call waits, through an InterruptWatch.
class CursesTerminal : public Terminal {
 public:
  // A terminal that cannot be used (not a terminal, TERM unset, unknown, "dumb" or without cursor
  // addressing) is failure 75 whose description says why. REQUIRES: made before any thread is
  // started (see InterruptWatch).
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
  void callStarted() override { interrupts_->callStarted(); }
  void callEnded() override { interrupts_->callEnded(); }
  // Gives the terminal back and ends the program with status 130, writing nothing.
  [[noreturn]] void interrupted() override;
  // Leaves the screen for the prompt on the terminal's own lines, then draws it again.
  std::optional<std::string> readSecret(const std::u16string& prompt) override;

 private:
  // What the destructor does; once.
  void giveBack();
  std::optional<Input> keyInput(wint_t code);
  std::optional<Input> charInput(wint_t code);
  std::optional<Input> multibyte(int first);
  std::optional<Input> escape();
  std::optional<Input> mouse();
  // A mouse report in the extended (SGR) form, ESC [ < b ; x ; y M|m, after its "<".
  std::optional<Input> sgrMouse();
  ::screen* screen_ = nullptr;
  bool closed_ = false;
  bool lineDrawing_ = true;
  bool colour_ = false;
  bool ownSgrMouse_ = false;  // the terminal description does not know SGR reports: we read them
  bool givenBack_ = false;
  std::unique_ptr<InterruptWatch> interrupts_;
};

}  // namespace opcbrowse
