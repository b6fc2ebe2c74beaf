// This file implements the command line of opcbrowse.
#include "host/Options.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include "host/EndpointTable.h"
#include "host/ItemFiles.h"
#include "host/ServerList.h"
#include "opcua/SecurityPolicies.h"
#include "opcua/ServerTrust.h"
#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/Utf.h"

namespace host {

namespace {

// Every command-line fault leaves through this exception, so parsing stops at the first one.
// Because it never returns, callers such as SeparatorOf need no return after it.
[[noreturn]] void Usage(const std::string& what) {
  throw platform::ComError(platform::err::kInvalidCall, platform::FromUtf8(what));
}

// Walks the arguments; options take their value as the next argument or after "=".
class ArgReader {
 public:
  // Only a reference is kept, so the argument list must outlive the reader.
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return pos_ >= args_.size(); }
  // There is no bounds check here; callers must have seen done() return false first.
  std::string next() { return args_[pos_++]; }
  std::string value(const std::string& option, std::optional<std::string>& inline_value) {
    // Taking the inline value also empties it. ParseOptions relies on this: "--lang=de" leaves
    // nothing behind, while "--sorted=1" leaves the "1", which it then refuses.
    if (inline_value) return *std::exchange(inline_value, std::nullopt);
    if (done()) Usage(option + " needs a value");
    // The next argument is taken whatever it looks like, so a value may begin with a dash, as the
    // separator code in "--separator -1" does.
    return next();
  }

 private:
  const std::vector<std::string>& args_;
  size_t pos_ = 0;
};

int16_t SeparatorOf(const std::string& text) {
  try {
    // The conversion does the range check as well: text that is no number and a number outside 16
    // bits both arrive as a ComError, which becomes one usage message.
    return platform::ToInt16(platform::Variant(platform::FromUtf8(text)));
  } catch (const platform::ComError&) {
    Usage("--separator needs a character code from -32768 to 32767, not \"" + text + "\"");
  }
}

void CheckFileKind(const std::string& option, const std::string& file) {
  try {
    // The kind itself is not needed here; the call is made for its failure, so that a wrong
    // extension is reported while parsing and not when the file is read or written.
    KindOf(file);
  } catch (const platform::ComError& e) {
    Usage(option + " " + platform::ToUtf8(e.description()));
  }
}

void CheckPolicy(const std::string& policy) {
  // "None" is accepted ahead of the table lookup and is likewise put in front of the table's names
  // in the message.
  if (policy == "None" || opcua::FindPolicySuite(policy)) return;
  std::string names = "None";
  // The list comes from the suite table, so a suite added there shows up in this message without a
  // change here.
  for (const opcua::PolicySuite& suite : opcua::PolicySuites())
    names += ", " + std::string(suite.name);
  Usage("--policy takes " + names + ", not \"" + policy + "\"");
}

std::string Fingerprint(const std::string& text) {
  const std::string hex = opcua::NormalizeFingerprint(text);
  // A SHA-256 digest has 32 bytes, hence 64 digits. Only upper-case digits pass, so the test has
  // to look at the normalized text, which is also what is returned.
  if (hex.size() != 64 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
    Usage("--trust-server takes a SHA-256 fingerprint (64 hex digits), not \"" + text + "\"");
  }
  return hex;
}

// The OPC UA options; false when arg is none of them.
bool SecurityOption(const std::string& arg, const std::function<std::string()>& value, Options& o) {
  // The function value() is called only inside a branch that matched. When the result is false no
  // argument has been consumed, and ParseOptions can go on testing the same one.
  opcua::UserIdentity& user = o.security.user;
  if (arg == "--security") {
    const std::string mode = value();
    if (!opcua::ParseSecurityChoice(mode, o.security.choice)) {
      Usage("--security takes best, None, Sign or SignAndEncrypt, not \"" + mode + "\"");
    }
  } else if (arg == "--policy") {
    o.security.policy = value();
    CheckPolicy(o.security.policy);
  } else if (arg == "--user") {
    // The login kind follows the last of --user and --user-certificate; the fields the other one
    // filled stay set.
    user.kind = opcua::UserIdentity::Kind::UserName;
    user.userName = value();
  } else if (arg == "--user-certificate") {
    user.kind = opcua::UserIdentity::Kind::Certificate;
    user.certificateFile = value();
  } else if (arg == "--user-key") {
    // The key does not choose the login kind. It may stand before or after --user-certificate, as
    // ParseOptions checks the pair only at the end.
    user.privateKeyFile = value();
  } else if (arg == "--trust-server") {
    // The option may be repeated; each fingerprint is added to the list.
    o.security.trustedFingerprints.push_back(Fingerprint(value()));
  } else if (arg == "--endpoints") {
    o.endpointsUrl = value();
  } else if (arg == "--password") {
    // This option is recognized only to be refused with advice. Its value is never read, so it
    // does not appear in the message.
    Usage(
        "a password is never taken from the command line: set OIB_UA_PASSWORD, name a "
        "passwordFile in the catalog entry, or answer the prompt");
  } else {
    return false;
  }
  return true;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  // Only the first argument can select script mode, and it returns before the option loop, so no
  // options can be combined with it. "run -" gives the script name "-".
  if (!args.empty() && args[0] == "run") {
    if (args.size() != 2) Usage("run needs exactly one script file (or - for standard input)");
    o.runScript = true;
    o.script = args[1];
    return o;
  }
  ArgReader in(args);
  while (!in.done()) {
    std::string arg = in.next();
    std::optional<std::string> inline_value;
    // The split is at the first "=", so "--out=a=b.csv" gives the value "a=b.csv". Arguments
    // without the two dashes are left whole, which keeps a ProgID containing "=" intact.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      inline_value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    }
    // Both variables are captured by reference and read only when the function is called, so it
    // sees arg without its "=" part and can empty inline_value.
    auto value = [&] { return in.value(arg, inline_value); };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--list-servers") {
      o.listServers = true;
    } else if (arg == "--computer") {
      o.computer = platform::FromUtf8(value());
    } else if (arg == "--items") {
      o.itemsFile = value();
      CheckFileKind(arg, o.itemsFile);
    } else if (arg == "--settings") {
      o.settingsFile = value();
    } else if (arg == "--save-settings") {
      o.saveSettings = true;
    } else if (arg == "--out") {
      o.outFile = value();
      CheckFileKind(arg, o.outFile);
    } else if (arg == "--lang") {
      std::string lang = value();
      o.language = resources::Language::FromCode(lang);
      // FromCode leaves the option empty for a code it does not know, which is also the state of a
      // --lang that was never given; hence the check right here.
      if (!o.language) Usage("--lang takes de or en, not \"" + lang + "\"");
    } else if (arg == "--sorted") {
      o.sorted = true;
    } else if (arg == "--show-system") {
      o.showSystem = true;
    } else if (arg == "--system-prefix") {
      o.systemPrefix = platform::FromUtf8(value());
    } else if (arg == "--replace-names") {
      o.replaceNames = true;
    } else if (arg == "--compare") {
      std::string field = value();
      if (field != "id" && field != "name")
        Usage("--compare takes id or name, not \"" + field + "\"");
      // The field stays unset without --compare, which lets ApplyOptions tell "not given" from the
      // valid value 0.
      o.compare = field == "name" ? 0 : 1;
    } else if (arg == "--numeric") {
      o.numeric = true;
    } else if (arg == "--separator") {
      o.separator = SeparatorOf(value());
    } else if (SecurityOption(arg, value, o)) {
    } else if (arg.rfind("-", 0) == 0 && arg != "-") {
      // This test must follow all the known options. A lone "-" is let through and counts as the
      // ProgID.
      Usage("unknown option " + arg);
    } else if (!o.progID) {
      // The first argument that is no option is the ProgID, wherever it stands among the options;
      // a second one is refused.
      o.progID = platform::FromUtf8(arg);
    } else {
      Usage("more than one ProgID: " + arg);
    }
    // An inline value still present here was not taken by value(), so the option was a plain
    // switch such as --sorted.
    if (inline_value) Usage(arg + " takes no value");
  }
  // Rules that involve two options wait until the loop has ended, so the order on the command line
  // does not matter.
  if (o.saveSettings && o.settingsFile.empty()) Usage("--save-settings needs --settings FILE");
  const opcua::UserIdentity& user = o.security.user;
  if (user.kind == opcua::UserIdentity::Kind::Certificate && user.privateKeyFile.empty()) {
    Usage("--user-certificate needs --user-key FILE, its private key");
  }
  return o;
}

// Works on a copy of the security settings, so the password from the environment goes into the
// result and not into the Options.
opcua::ClientOptions ClientOptionsOf(const Options& options) {
  opcua::ClientOptions client;
  client.security = options.security;
  opcua::UserIdentity& user = client.security.user;
  const char* password = std::getenv("OIB_UA_PASSWORD");
  // The variable counts only for a user-name login. The null test is needed because getenv gives
  // null for an unset variable, and a std::string must not be assigned from null.
  if (user.kind == opcua::UserIdentity::Kind::UserName && password) user.password = password;
  return client;
}

// Only what was given is put into the control; everything else keeps the value the control already
// has. The Boolean options can only switch a setting on, so a setting that is already on is not
// cleared by leaving its option out.
void ApplyOptions(OPCItemBrowser& c, const Options& o) {
  if (o.progID) c.put_OPCServerProgID(*o.progID);
  if (o.computer) c.put_ComputerName(*o.computer);
  if (o.sorted) c.put_Sorted(VARIANT_TRUE);
  if (o.showSystem) c.put_ShowSystemItems(VARIANT_TRUE);
  if (o.systemPrefix) c.put_SystemItemInitString(*o.systemPrefix);
  if (o.replaceNames) c.put_ReplaceItemName(VARIANT_TRUE);
  if (o.compare) c.put_CompareField(*o.compare);
  if (o.numeric) c.put_TypeAccessNumeric(VARIANT_TRUE);
  if (o.separator) c.put_Separator(*o.separator);
  c.put_DataStruct(platform::Variant());  // every attribute is asked of the server
}

// One raw string, which ends at the first closing parenthesis followed by a quote, so the text
// must not contain that pair. It is kept by hand: a new option in ParseOptions or SecurityOption,
// or a new policy suite, has to be added here too.
std::string UsageText() {
  return R"(usage: opcbrowse [PROGID] [options]     browse a server interactively
       opcbrowse run SCRIPT|-              drive the control by a script
       opcbrowse --list-servers            list the servers that can be browsed
       opcbrowse --help | --version

options:
  --computer NAME       the computer the server runs on (default: this one)
  --items FILE          the host's item table (.csv or .json); its items come up ticked
  --out FILE            write the change sets on exit (.csv or .json); checked at start-up
  --settings FILE       read the control's settings from this property-bag file if it exists
  --save-settings       write the settings to the --settings file on exit (F2 saves at once)
  --lang de|en          the language of the texts (read as the Language setting); without it
                        and without a settings file, German for a de* locale, else English
  --sorted              keep folder children sorted (Sorted)
  --show-system         show system items (ShowSystemItems)
  --system-prefix P     item IDs beginning with P are system items (SystemItemInitString)
  --replace-names       sanitise item names (ReplaceItemName)
  --compare id|name     identify items by ID or by name (CompareField)
  --numeric             data types and access rights as numbers (TypeAccessNumeric)
  --separator N         character code joining the levels of an item path (Separator)

OPC UA (see "Secure connections" in the README):
  --security MODE       best (default), None, Sign or SignAndEncrypt
  --policy NAME         Basic256Sha256, Aes128_Sha256_RsaOaep, Aes256_Sha256_RsaPss, or
                        (deprecated, used only when named) Basic256, Basic128Rsa15
  --user NAME           log in with a user name; the password comes from OIB_UA_PASSWORD or
                        a prompt, never from the command line
  --user-certificate F  log in with a user certificate (DER or PEM) ...
  --user-key F          ... and its private key (PEM)
  --trust-server SHA256 trust the server certificate with this fingerprint this time
  --endpoints URL       list the server's endpoints and their certificates, then end

keys:
  Space, click on [ ]   tick or clear the highlighted node with its branch
  Up Down Home End      move the highlight; PgUp PgDn by pages; the wheel scrolls
  Left Right            close the folder or go to its parent / open it or go to its first child
  + - *                 open / close the folder / open its whole branch
  Enter                 open or close the folder
  / or Ctrl-F           find in node texts and item IDs, ignoring case, as you type; Enter
                        ends typing, Backspace deletes, Esc closes the find line; / again
                        offers the last pattern
  n, F3 / N, Shift-F3   next / previous match, once typing has ended (Enter too)
  a / A                 tick / clear every match (Esc stops a long one)
  v                     review: everything, the selected items, the changes (Esc: everything)
  F1 or ?               the help screen (Up Down PgUp PgDn scroll it)
  F2                    save the settings to the --settings file now
  F5                    browse again, keeping the ticks, the open folders and the highlight
  F10, q                quit: write the change sets to --out (asks first when there is no
                        --out and something was ticked or cleared; a failed write stays and
                        offers the path again or another)
  Esc                   close what is open (find line, help, box); in the tree nothing
  Ctrl-C                leave at once, writing nothing
  In a message box: Enter or Space take the focused button, Tab Left Right move the focus,
  y/j and n answer Yes and No, Esc closes an OK box, a click takes a button.

exit status:
  0    done; the change sets were written to --out (if given)
  1    a file could not be read or written (nothing is shown, or nothing more is written)
  2    a bad command line
  3    the last browse left no tree (connection failed, server refused): nothing written
  4    no terminal that can show the browser (TERM=dumb, not a terminal)
  5    a partial tree (connection lost, branch failed): what was read was written
  130  Ctrl-C: nothing written

servers:
  A ProgID names a namespace file <ProgID>.json in the first server folder that has it:
  $OIB_SERVER_DIR, then $XDG_CONFIG_HOME/opc-item-browser/servers (~/.config/...), then
  the installed share/opc-item-browser/servers, then, for a program run from its build
  folder, the source tree's data/servers. A user's file shadows a shipped one.
  Generated: Sim.Gen.<depth>.<fanout>.<items>[.<systemPercent>] (<items> in each deepest
  folder) and Sim.GenFlat.<items>[.<systemPercent>]. An OPC UA server is named by its
  endpoint, opc.tcp://HOST:PORT[/PATH]. --list-servers shows what is found.
)";
}

std::string VersionText(std::string_view program) {
  return std::string(program) + " " + OIB_VERSION + "\n";
}

// Runs on parsed options and fills the language only if --lang was absent. A settings file that is
// named but does not exist yet does not count, so the first start with --settings still takes the
// locale's language.
void TakeLanguageFromLocale(Options& options) {
  bool settingsFile =
      !options.settingsFile.empty() && std::filesystem::exists(options.settingsFile);
  if (!options.language && !settingsFile) options.language = resources::Language::FromEnvironment();
}

// Answers at most one request, in the order help, version, server list, endpoints: "--version
// --help" prints only the help. An empty result tells the caller that nothing was asked and the
// program should go on; otherwise it is the exit status.
std::optional<int> AnswerInformationOptions(const Options& options, std::string_view program,
                                            const std::string& usage) {
  if (options.help) {
    std::cout << usage;
  } else if (options.version) {
    std::cout << VersionText(program);
  } else if (options.listServers) {
    std::cout << ServerListText();
  } else if (!options.endpointsUrl.empty()) {
    // Asking for endpoints contacts a server, so its failure is turned into a message on the error
    // stream and an exit status here instead of passing on to the caller.
    try {
      std::cout << EndpointTable(opcua::GetEndpoints(options.endpointsUrl));
    } catch (const platform::ComError& e) {
      std::cerr << "opcbrowse: " << platform::ToUtf8(e.description()) << "\n";
      return exitStatus::kFileFailed;
    }
  } else {
    return std::nullopt;
  }
  return exitStatus::kDone;
}

}  // namespace host
