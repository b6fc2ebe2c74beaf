// The command line of opcbrowse.
#include "host/Options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

using host::Options;
using host::ParseOptions;

// Checks how command-line words become an Options value, and how a password and a language are
// chosen beside it. The tests hand ParseOptions a word list without a program name and read back
// the fields, or catch the platform::ComError it throws for a bad line. ClientOptionsOf then turns
// parsed Options into client options and adds the password from the environment, so that test must
// control a variable the whole process shares. The usage text and the Language lookups are checked
// directly, without parsing.
TEST(OptionsTest, EveryOptionReachesItsField) {
  // The list mixes both ways of giving a value: as the next word (--computer plc7) and after an
  // equals sign (--items=a.csv).
  Options o = ParseOptions(
      {"Sim.Demo.1",      "--computer",      "plc7",   "--items=a.csv",   "--settings", "s.txt",
       "--save-settings", "--out",           "o.json", "--lang",          "en",         "--sorted",
       "--show-system",   "--system-prefix", "_",      "--replace-names", "--compare",  "name",
       "--numeric",       "--separator",     "&H2E"});
  EXPECT_EQ(*o.progID, u"Sim.Demo.1");
  EXPECT_EQ(*o.computer, u"plc7");
  EXPECT_EQ(o.itemsFile, "a.csv");
  EXPECT_EQ(o.settingsFile, "s.txt");
  EXPECT_TRUE(o.saveSettings);
  EXPECT_EQ(o.outFile, "o.json");
  EXPECT_EQ(*o.language, resources::Language::English());
  EXPECT_TRUE(o.sorted && o.showSystem && o.replaceNames && o.numeric);
  EXPECT_EQ(*o.systemPrefix, u"_");
  // The word name is stored as the number 0, so code that reads this field must not take 0 for
  // "not given".
  EXPECT_EQ(*o.compare, 0);
  // The &H prefix marks hexadecimal: &H2E is 2 * 16 + 14 = 46, the code of a full stop.
  EXPECT_EQ(*o.separator, 46);
  // A first word other than run is taken as the ProgID, so script mode stays off.
  EXPECT_FALSE(o.runScript);
}

TEST(OptionsTest, TheOpcUaOptionsReachTheClientAndThePasswordComesFromElsewhere) {
  const std::string fingerprint(64, 'a');
  // The lower-case "sign" must still give SecurityChoice::Sign, and the fingerprint goes in as 64
  // lower-case digits.
  Options o = ParseOptions({"--security", "sign", "--policy", "Basic256", "--user", "op",
                            "--trust-server", fingerprint, "--endpoints", "opc.tcp://h:1"});
  EXPECT_EQ(o.security.choice, opcua::SecurityChoice::Sign);
  EXPECT_EQ(o.security.policy, "Basic256");
  EXPECT_EQ(o.security.user.userName, "op");
  // Fingerprints are kept in upper case: 64 times 'a' comes back as 64 times 'A'.
  EXPECT_EQ(o.security.trustedFingerprints, std::vector<std::string>{std::string(64, 'A')});
  EXPECT_EQ(o.endpointsUrl, "opc.tcp://h:1");
  // A value inherited from the shell that runs the tests would break the empty-password check
  // below.
  unsetenv("OIB_UA_PASSWORD");
  EXPECT_EQ(host::ClientOptionsOf(o).security.user.password, "");
  setenv("OIB_UA_PASSWORD", "from the environment", 1);
  // The same Options now gives another password, so ClientOptionsOf must read the variable at each
  // call, not once at parse time.
  EXPECT_EQ(host::ClientOptionsOf(o).security.user.password, "from the environment");
  // The variable belongs to the process; left set, it would reach tests that run later.
  unsetenv("OIB_UA_PASSWORD");
}

TEST(OptionsTest, RunTakesOneScript) {
  // A lone dash counts as the script operand, not as an unknown option.
  Options o = ParseOptions({"run", "-"});
  EXPECT_TRUE(o.runScript);
  EXPECT_EQ(o.script, "-");
}

TEST(OptionsTest, BadCommandLinesSayWhatIsWrong) {
  // One bad command line and the exact text it must produce; a reworded message in the parser has
  // to be changed here too.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"run"}, "run needs exactly one script file (or - for standard input)"},
           {{"--items"}, "--items needs a value"},
           {{"--items", "x.txt"}, "--items x.txt: the file name must end in .csv or .json"},
           {{"--lang", "fr"}, "--lang takes de or en, not \"fr\""},
           {{"--compare", "path"}, "--compare takes id or name, not \"path\""},
           {{"--separator", "70000"},
            "--separator needs a character code from -32768 to 32767, not \"70000\""},
           {{"--sorted=yes"}, "--sorted takes no value"},
           {{"--frob"}, "unknown option --frob"},
           {{"A", "B"}, "more than one ProgID: B"},
           {{"--save-settings"}, "--save-settings needs --settings FILE"},
           {{"--security", "Encrypt"},
            "--security takes best, None, Sign or SignAndEncrypt, not \"Encrypt\""},
           {{"--policy", "Basic512"},
            "--policy takes None, Aes256_Sha256_RsaPss, Basic256Sha256, Aes128_Sha256_RsaOaep, "
            "Basic256, Basic128Rsa15, not \"Basic512\""},
           {{"--trust-server", "AB:CD"},
            "--trust-server takes a SHA-256 fingerprint (64 hex digits), not \"AB:CD\""},
           {{"--user-certificate", "u.der"},
            "--user-certificate needs --user-key FILE, its private key"},
           {{"--password", "secret"},
            "a password is never taken from the command line: set OIB_UA_PASSWORD, name a "
            "passwordFile in the catalog entry, or answer the prompt"},
       }) {
    try {
      ParseOptions(c.args);
      // Reached only when ParseOptions accepted the line. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const platform::ComError& e) {
      // The whole text is compared, after conversion to UTF-8. Most messages repeat the offending
      // word, but the one for --password must not show the secret.
      EXPECT_EQ(platform::ToUtf8(e.description()), c.message);
    }
  }
}

TEST(OptionsTest, TheProgramsOwnQuestionsAndAUsageOfEveryKeyAndStatus) {
  EXPECT_TRUE(ParseOptions({"--version"}).version);
  EXPECT_TRUE(ParseOptions({"--list-servers"}).listServers);
  std::string usage = host::UsageText();
  // Each part may stand anywhere in the text; order is not checked. The spaces around short keys
  // such as v keep them from matching inside ordinary words.
  for (const char* part : {"Space, click on [ ]",
                           "Up Down Home End",
                           "Left Right",
                           "+ - *",
                           "Enter",
                           "/ or Ctrl-F",
                           "n, F3 / N, Shift-F3",
                           "  a / A  ",
                           "  v  ",
                           "F1 or ?",
                           "F2  ",
                           "F5  ",
                           "F10, q  ",
                           "  Esc  ",
                           "Ctrl-C",
                           "  0    done",
                           "  1    a file",
                           "  2    a bad command line",
                           "  3    the last browse",
                           "  4    no terminal",
                           "  130  Ctrl-C",
                           "$OIB_SERVER_DIR",
                           "Sim.Gen.<depth>"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

// One mapping of locale identifiers, codes and locale names to the text columns.
TEST(LanguageTest, IdentifiersCodesAndLocalesChooseTheColumn) {
  using resources::Language;
  EXPECT_EQ(Language::FromLCID(1031), Language::German());
  EXPECT_EQ(Language::FromLCID(1033), Language::English());
  // An identifier or code without a text column gives nullopt, leaving the caller to choose;
  // FromLocale below falls back to English instead.
  EXPECT_EQ(Language::FromLCID(1036), std::nullopt);
  EXPECT_EQ(Language::FromCode("de"), Language::German());
  EXPECT_EQ(Language::FromCode("fr"), std::nullopt);
  struct Case {
    const char* locale;
    Language language;
  };
  // Region and encoding after the language do not matter: de_AT and de_DE.UTF-8 both give German.
  // The empty name and the single letter d are too short to name a language and must give English.
  for (const Case& c : std::vector<Case>{{"de_DE.UTF-8", Language::German()},
                                         {"de_AT", Language::German()},
                                         {"de", Language::German()},
                                         {"en_GB.UTF-8", Language::English()},
                                         {"C", Language::English()},
                                         {"C.UTF-8", Language::English()},
                                         {"", Language::English()},
                                         {"d", Language::English()}}) {
    EXPECT_EQ(Language::FromLocale(c.locale), c.language) << c.locale;
  }
  EXPECT_EQ(Language::English().lcid(), 1033);
  EXPECT_EQ(Language::German().code(), "de");
  // Texts holds the German text first and the English second, so English picks "Yes".
  EXPECT_EQ(Language::English().pick(resources::Texts{u"Ja", u"Yes"}), u"Yes");
}

}  // namespace
