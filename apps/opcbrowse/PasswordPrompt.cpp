// This file implements the secret prompt of the terminal browser.
#include "opcbrowse/PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace opcbrowse {

std::optional<std::string> PromptSecret(const std::string& prompt) {
  // /dev/tty reaches the terminal even when standard input or output is redirected.
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  (void)!write(tty, prompt.data(), prompt.size());
  termios saved{};
  const bool terminal = tcgetattr(tty, &saved) == 0;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON;
  // TCSAFLUSH discards keys typed before the prompt, so they cannot slip into the answer.
  if (terminal) tcsetattr(tty, TCSAFLUSH, &quiet);
  std::string secret;
  char ch = 0;
  while (read(tty, &ch, 1) == 1 && ch != '\n' && ch != '\r') secret += ch;
  if (terminal) tcsetattr(tty, TCSAFLUSH, &saved);
  (void)!write(tty, "\n", 1);
  close(tty);
  // An empty answer is still an answer; nullopt means that the terminal could not be opened.
  return secret;
}

}  // namespace opcbrowse
