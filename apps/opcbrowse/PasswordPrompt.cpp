// This file implements the password prompt of the terminal browser.
#include "opcbrowse/PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/ComError.h"
#include "platform/Convert.h"

namespace opcbrowse {

std::string PromptPassword(const std::string& userName) {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) {
    throw platform::ComError(platform::err::kInvalidCall,
                             u"no terminal to ask for the password: set OIB_UA_PASSWORD");
  }
  const std::string question = "Password for " + userName + ": ";
  (void)!write(tty, question.data(), question.size());
  termios saved{};
  const bool terminal = tcgetattr(tty, &saved) == 0;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (terminal) tcsetattr(tty, TCSAFLUSH, &quiet);
  std::string password;
  char ch = 0;
  while (read(tty, &ch, 1) == 1 && ch != '\n' && ch != '\r') password += ch;
  if (terminal) tcsetattr(tty, TCSAFLUSH, &saved);
  (void)!write(tty, "\n", 1);
  close(tty);
  return password;
}

}  // namespace opcbrowse
