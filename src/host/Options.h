// The command line of opcbrowse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "opcua/Client.h"
#include "opcua/Security.h"
#include "resources/Language.h"

namespace host {

struct Options {
  // opcbrowse run SCRIPT: the script host ("-" reads standard input).
  bool runScript = false;
  std::string script;
  bool help = false;
  bool version = false;
  bool listServers = false;

  // The interactive browser.
  std::optional<std::u16string> progID;
  std::optional<std::u16string> computer;
  std::string itemsFile;     // host item table, .csv or .json
  std::string settingsFile;  // property-bag file
  bool saveSettings = false;
  std::string outFile;  // change sets, .csv or .json
  std::optional<resources::Language> language;
  bool sorted = false;
  bool showSystem = false;
  std::optional<std::u16string> systemPrefix;
  bool replaceNames = false;
  std::optional<int32_t> compare;
  bool numeric = false;
  std::optional<int16_t> separator;

  // OPC UA: the endpoint choice, the user and the server certificates trusted this time (the
  // password never comes from the command line); --endpoints URL lists a server's endpoints.
  opcua::SecurityOptions security;
  std::string endpointsUrl;
};

// The client options of the OPC UA servers the hosts create: the security options, with a
// user's password from OIB_UA_PASSWORD when the command line names a user (else the hosts ask).
opcua::ClientOptions ClientOptionsOf(const Options& options);

// Reads the arguments after the program's name. A bad command line is failure 5 whose
// description says what is wrong.
Options ParseOptions(const std::vector<std::string>& args);

// Sets the properties the options name (ProgID, computer, Sorted, ShowSystemItems,
// SystemItemInitString, ReplaceItemName, CompareField, TypeAccessNumeric, Separator), and
// DataStruct empty so that every attribute is asked of the server; hosts call it after the
// settings were read.
void ApplyOptions(OPCItemBrowser& control, const Options& options);

// Without --lang and without a settings file to read, the texts follow the user's locale.
void TakeLanguageFromLocale(Options& options);

// The usage text: the options, the keys, the exit statuses and where servers are found.
std::string UsageText();
// The program's name and version ("opcbrowse 1.2.3\n").
std::string VersionText(std::string_view program);

// The exit statuses of opcbrowse.
namespace exitStatus {
inline constexpr int kDone = 0;
inline constexpr int kFileFailed = 1;  // a file could not be read or written
inline constexpr int kUsage = 2;       // a bad command line
inline constexpr int kNoTree = 3;      // the last Browse left no tree: nothing was written
inline constexpr int kNoTerminal = 4;  // no terminal that can show the browser
inline constexpr int kPartial = 5;     // the tree was partial: what was read has been written
inline constexpr int kAborted = 130;   // Ctrl-C: nothing was written
}  // namespace exitStatus

// Answers --help (with the host's usage text), --version (with the host's program name) and
// --list-servers on standard output and gives the exit status; nothing when the options ask for
// a session.
std::optional<int> AnswerInformationOptions(const Options& options, std::string_view program,
                                            const std::string& usage);

}  // namespace host
