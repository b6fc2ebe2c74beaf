// Asks for a password on the controlling terminal without echoing it.
#pragma once

#include <string>

namespace opcbrowse {

// "Password for NAME: " on /dev/tty, the answer read with echo off. Fails with failure 5 when
// there is no terminal to ask.
std::string PromptPassword(const std::string& userName);

}  // namespace opcbrowse
