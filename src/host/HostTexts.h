// The hosts' own texts, in the language of the control's texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "host/Counts.h"
#include "host/ItemDetails.h"
#include "platform/HostSite.h"
#include "resources/Language.h"

namespace host {

using resources::Language;

// The language of the control's Language property (the one it was given, whatever the texts of
// an earlier control on this thread use); the texts' current language for another identifier.
Language LanguageOf(const OPCItemBrowser& control);

// The text of a host text table in the language.
std::u16string Text(Language language, const resources::Texts& texts);

// What the keys can do now, so that the key help offers nothing else.
struct KeysOffered {
  bool settings = true;  // F2: there is a settings file to save to
  bool tree = true;      // the tree's keys (not while Browse reads)
};

// The key help line, shortened to fit the width: its entries are dropped from the least needed
// on, the quit key always stays (it is cut only on a terminal narrower than itself).
std::u16string KeyHelp(Language language, int width, KeysOffered offered = {});
// The key help of a review view.
std::u16string ReviewKeyHelp(Language language);
// A message box button: "OK", "Yes" / "Ja", "No" / "Nein".
std::u16string ButtonText(platform::MsgResult button, Language language);

// The help screen: a title, then one line a key or mouse action (F2 only with a settings file).
std::vector<std::u16string> HelpLines(Language language, bool settings = true);

std::u16string SettingsSavedText(const std::u16string& file, Language language);
std::u16string NoSettingsFileText(Language language);

// The status line's counts: "13 selected  2 to add  1 to change  0 to remove  1 not on server"
// ("1 not read" in a partial tree).
std::u16string CountsText(const StatusCounts& counts, Language language);

// The prefix of the host's value under the server's in the details: "host: ".
std::u16string HostValueLabel(Language language);

// The find line's keys while the pattern is typed, and while the matches are gone through.
std::u16string FindHints(Language language, bool editing);
// The find line's prompt and its place among the matches ("match 3 of 17", "no match").
std::u16string FindPrompt(Language language);
std::u16string MatchText(int32_t current, int32_t total, Language language);
// While a / A works on many matches: how far it is; after it: how many matches it changed.
std::u16string SelectingMatchesText(bool select, int32_t percent, Language language);
std::u16string SelectedMatchesText(bool select, int32_t changed, bool stopped, Language language);

// After F5: the tree was read again; how many ticks could not be given back.
std::u16string BrowsedAgainText(int32_t notRestored, Language language);
// After a Browse that left a partial tree: "partial tree: the connection was lost", or the
// branch (its levels joined by "/", the ProgID for the top) that could not be read whole.
std::u16string PartialTreeText(const OPCItemBrowser::PartialRead& partial,
                               const std::u16string& branch, Language language);
// After a Browse that left no tree.
std::u16string BrowseFailedText(const std::u16string& progID, Language language);
// After a Browse that failed but left a tree: the earlier one, or what was read before the fault.
std::u16string BrowseFailedKeptText(const std::u16string& progID, bool earlier, Language language);

// The closing line after a session whose last Browse left no tree.
std::u16string NothingWrittenText(const std::u16string& progID, Language language);

// The question before quitting when the changes would go nowhere, and its title.
std::u16string QuitUnsavedPrompt(Language language);
std::u16string QuitUnsavedTitle();
// The question when the window is closed while Browse runs or waits for a server (same title).
std::u16string QuitWhileBusyPrompt(Language language);

// After a write that failed at the end: the line editor's prompt for the path to write to (the
// same again, or another), and the status once the user went back to the tree instead.
std::u16string WriteToPrompt(Language language);
std::u16string NotWrittenText(Language language);

// The closing summary: how many items each change set holds and where they went.
std::u16string SummaryText(const StatusCounts& counts, const std::u16string& outFile,
                           Language language);

}  // namespace host
