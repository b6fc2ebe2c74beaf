// This file implements the listing of the servers a user can browse.
#include "host/ServerList.h"

#include "automation/ServerFolders.h"
#include "platform/Utf.h"

namespace host {

// The folders are fetched once and also handed to the file search, so both parts of the listing
// rest on the same folders.
std::string ServerListText() {
  std::vector<automation::ServerFolder> folders = automation::DefaultServerFolders();
  std::string out = "Server folders, in lookup order:\n";
  for (const automation::ServerFolder& folder : folders) {
    out +=
        "  " + std::string(automation::LabelOf(folder.origin)) + ": " + folder.path.string() + "\n";
  }
  out += "Namespace files:\n";
  std::vector<automation::ServerFile> files = automation::ListServerFiles(folders);
  for (const automation::ServerFile& file : files) {
    out += "  " + platform::ToUtf8(file.progID) + "  (" +
           std::string(automation::LabelOf(file.folder.origin)) + ": " + file.path.string() + ")\n";
  }
  // This speaks of namespace files alone; the generated forms and the OPC UA lines below are
  // printed in either case.
  if (files.empty()) out += "  (none)\n";
  // The names in angle brackets are printed literally, as placeholders for numbers the user fills
  // in.
  out +=
      "Generated namespaces:\n"
      "  Sim.Gen.<depth>.<fanout>.<items>[.<systemPercent>]   <items> in each deepest folder\n"
      "  Sim.GenFlat.<items>[.<systemPercent>]                 <items> at the top level\n"
      "OPC UA servers:\n"
      "  opc.tcp://HOST:PORT[/PATH], or a namespace file of the kind \"opcua\"\n";
  return out;
}

}  // namespace host
