// The command line of opcbrowse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace opcbrowse {

struct Options {
  // opcbrowse run SCRIPT: the script host ("-" reads standard input).
  bool runScript = false;
  std::string script;
  bool help = false;

  // The interactive browser.
  std::optional<std::u16string> progID;
  std::optional<std::u16string> computer;
  std::string itemsFile;     // host item table, .csv or .json
  std::string settingsFile;  // property-bag file
  bool saveSettings = false;
  std::string outFile;  // change sets, .csv or .json
  std::optional<int32_t> language;
  bool sorted = false;
  bool showSystem = false;
  std::optional<std::u16string> systemPrefix;
  bool replaceNames = false;
  std::optional<int32_t> compare;
  bool numeric = false;
  std::optional<int16_t> separator;
};

// Reads the arguments after the program's name. A bad command line is failure 5 whose
// description says what is wrong.
Options ParseOptions(const std::vector<std::string>& args);

// The usage text.
std::string UsageText();

}  // namespace opcbrowse
