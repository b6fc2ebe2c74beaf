// Asks for a secret on the controlling terminal without echoing it.
#pragma once

#include <optional>
#include <string>

namespace opcbrowse {

// The prompt on /dev/tty, the answer read with echo off; none when there is no terminal.
std::optional<std::string> PromptSecret(const std::string& prompt);

}  // namespace opcbrowse
