// The servers a user can browse: the namespace files of the server folders and the generated
// namespaces, for --list-servers.
#pragma once

#include <string>

namespace host {

// The listing, one server per line with the folder it came from, then the generated forms.
std::string ServerListText();

}  // namespace host
