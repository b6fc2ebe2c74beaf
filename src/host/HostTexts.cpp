// This file implements the hosts' German and English texts.
#include "host/HostTexts.h"

#include <array>

#include "host/TextCells.h"
#include "platform/Convert.h"

namespace host {

namespace {

// Takes the 32-bit counts of the texts below; widening to int64_t loses nothing, so a negative
// number passes through unchanged too.
std::u16string Number(int32_t n) { return platform::NumberText(static_cast<int64_t>(n)); }

// The key help's entries, from the most needed (kept longest) to the least.
const std::array<resources::Texts, 9> kHelpEntries = {{
    {u"F10/q: Ende", u"F10/q: quit"},
    {u"F1/?: Hilfe", u"F1/?: help"},
    {u"Leertaste [ ]: wählen", u"Space [ ]: tick"},
    {u"/: suchen", u"/: find"},
    {u"F5: neu lesen", u"F5: browse again"},
    {u"←→: zu/auf", u"←→: fold"},
    {u"F2: sichern", u"F2: save settings"},
    {u"a: Treffer wählen", u"a: tick matches"},
    {u"v: Ansicht", u"v: review"},
}};

// An index into kHelpEntries, as are the numbers in kHelpOrder: whoever inserts or reorders
// entries there must adapt both, or KeyHelp hides the wrong key when there is no settings file.
constexpr size_t kSettingsEntry = 6;  // F2

// The order in which the kept entries are shown, left to right.
constexpr std::array<size_t, 9> kHelpOrder = {2, 5, 6, 4, 3, 7, 8, 1, 0};

}  // namespace

// Asks the control itself, so two controls with different languages get their own texts. FromLCID
// gives no value for an identifier it has no texts for, and only then does the current language
// count.
Language LanguageOf(const OPCItemBrowser& control) {
  return Language::FromLCID(control.get_Language()).value_or(Language::Current());
}

// Returns a string of its own, so callers can append to it and keep it after the braced pair of
// texts they passed, a temporary, is gone.
std::u16string Text(Language language, const resources::Texts& texts) {
  return std::u16string(language.pick(texts));
}

// Works in two passes because the order of need differs from the order on screen: the first pass
// marks the entries in kept and adds up their widths, the second joins the marked ones. An entry
// that does not fit is passed over without ending the loop, so a shorter one after it can still be
// taken.
std::u16string KeyHelp(Language language, int width, KeysOffered offered) {
  // The entries that fit, taken from the most needed on; then shown in their order.
  std::array<bool, kHelpEntries.size()> kept{};
  // Every entry is charged two cells for a separator, but the first needs none, hence the start at
  // -2. In English "F10/q: quit" gives -2 + 13 = 11 and "F1/?: help" 11 + 12 = 23, just the width
  // of both with two blanks between. At width 22 the help entry and "Space [ ]: tick" are passed
  // over, but "/: find" still fits with 11 + 9 = 20.
  int used = -2;
  for (size_t entry = 0; entry < kHelpEntries.size(); ++entry) {
    // Entry 0 is exempt, so without the tree the line consists of the quit key and nothing else.
    if (entry > 0 && !offered.tree) continue;  // the quit key alone while Browse reads
    // Skipped before its width is charged, so the room goes to the entries after it.
    if (entry == kSettingsEntry && !offered.settings) continue;
    // Measured in terminal cells with TextWidth, not in characters, since the result has to fit a
    // width on the screen.
    int w = TextWidth(language.pick(kHelpEntries[entry])) + 2;
    // Entry 0 is kept even if it alone is wider than the terminal; used is then already beyond
    // width and no other entry passes the test.
    if (entry == 0 || used + w <= width) {
      kept[entry] = true;
      used += w;
    }
  }
  std::u16string line;
  // kHelpOrder must name each index of kHelpEntries once. An entry missing from it would still use
  // up width above but not appear in the line.
  for (size_t entry : kHelpOrder) {
    if (!kept[entry]) continue;
    // These two blanks are the two cells charged per entry above; a separator of another length
    // needs the same change there and in the start value of used.
    if (!line.empty()) line += u"  ";
    line += Text(language, kHelpEntries[entry]);
  }
  return line;
}

// Takes no width, unlike KeyHelp: the line comes back whole, and a caller with a narrow terminal
// has to cut it.
std::u16string ReviewKeyHelp(Language language) {
  return Text(language, {u"↑↓: bewegen  Leertaste [ ]: wählen  v: nächste Ansicht  Esc: alles  "
                         u"F10/q: Ende",
                         u"↑↓: move  Space [ ]: tick  v: next view  Esc: everything  F10/q: quit"});
}

// Any result other than Yes and No gets "OK", which is the same in both languages.
std::u16string ButtonText(platform::MsgResult button, Language language) {
  switch (button) {
    case platform::MsgResult::Yes:
      return Text(language, {u"Ja", u"Yes"});
    case platform::MsgResult::No:
      return Text(language, {u"Nein", u"No"});
    default:
      return u"OK";
  }
}

// Each text holds the key, padded with blanks so that the descriptions start in one column, and
// then the description. A new line has to keep that padding in both languages.
std::vector<std::u16string> HelpLines(Language language, bool settings) {
  // Built once, at the first call. The pairs of empty texts are the blank lines that set off the
  // title and the closing notes. The size must grow with the list: too small does not compile, too
  // large leaves blank lines at the end.
  static const std::array<resources::Texts, 24> kLines = {{
      {u"Tasten von opcbrowse (Esc, q oder F1 schließt diese Hilfe)",
       u"Keys of opcbrowse (Esc, q or F1 closes this help)"},
      {u"", u""},
      {u"Leertaste         wählt den Knoten mit seinem Zweig oder hebt die Wahl auf",
       u"Space             ticks or clears the highlighted node with its branch"},
      {u"Klick auf [ ]     ebenso; Klick auf den Text markiert nur",
       u"Click on [ ]      the same; a click on the label only highlights"},
      {u"↑ ↓ Pos1 Ende     bewegen die Markierung, Bild↑ Bild↓ seitenweise",
       u"↑ ↓ Home End      move the highlight, PgUp PgDn by pages"},
      {u"← →               schließt den Ordner / öffnet ihn (oder geht hinauf / hinein)",
       u"← →               close the folder / open it (or go to its parent / first child)"},
      {u"+ - *             öffnet / schließt den Ordner / öffnet den ganzen Zweig",
       u"+ - *             open / close the folder / open its whole branch"},
      {u"Eingabe           öffnet oder schließt den Ordner",
       u"Enter             opens or closes the folder"},
      {u"/ oder Strg-F     suchen in Text und Item-ID (ohne Groß/klein), Esc schließt",
       u"/ or Ctrl-F       find in node text and item ID (ignoring case), Esc closes"},
      {u"Eingabe, n, F3    nächster Treffer (öffnet die Ordner darüber)",
       u"Enter, n, F3      next match (opens the folders above it)"},
      {u"N, Umschalt-F3    voriger Treffer", u"N, Shift-F3       previous match"},
      {u"a / A             wählt jeden Treffer der Suche / hebt die Wahl auf",
       u"a / A             ticks / clears every match"},
      {u"F2                sichert die Einstellungen in die --settings-Datei",
       u"F2                saves the settings to the --settings file"},
      {u"v                 Ansicht: alles, die gewählten Items, die Änderungen (Esc: alles)",
       u"v                 view: everything, the selected items, the changes (Esc: everything)"},
      {u"F5                liest neu; Wahl und offene Ordner bleiben",
       u"F5                browses again, keeping the ticks and the open folders"},
      {u"F1 oder ?         diese Hilfe", u"F1 or ?           this help"},
      {u"F10 oder q        Ende: schreibt die Änderungen nach --out",
       u"F10 or q          quit: writes the change sets to --out"},
      {u"Esc               schließt, was offen ist (Suche, Hilfe, Dialog)",
       u"Esc               closes what is open (find line, help, box)"},
      {u"Strg-C            sofort beenden, nichts wird geschrieben (Status 130)",
       u"Ctrl-C            leave at once, nothing is written (status 130)"},
      {u"", u""},
      {u"Farben: Ordner blau, teils gewählt gelb, hinzufügen grün, ändern cyan, entfernen rot",
       u"Colours: folders blue, partly ticked yellow, to add green, to change cyan, to remove "
       u"red"},
      {u"Im Dialog: Eingabe/Leertaste nimmt die Taste, Tab ←→ wechseln, j/y ja, n nein",
       u"In a box: Enter/Space take the button, Tab ←→ move, y/j yes, n no"},
      {u"Rad: blättert; Klick auf +/-: öffnet oder schließt",
       u"Wheel: scrolls; click on +/-: opens or closes"},
      {u"Unten: Details des markierten Items und die Zählung der Änderungen",
       u"Below: the highlighted item's details and the counts of the change sets"},
  }};
  std::vector<std::u16string> lines;
  for (const resources::Texts& line : kLines) {
    // The F2 line is recognised by its text, so it must begin with "F2 " in both languages; a
    // translated or reworded key would stay in the help without a settings file. With the line
    // dropped, 23 of the 24 lines remain.
    if (!settings && language.pick(line).starts_with(u"F2 ")) continue;
    lines.push_back(Text(language, line));
  }
  return lines;
}

// The file goes in as it was given, neither quoted nor shortened, so a long path makes a long
// status line.
std::u16string SettingsSavedText(const std::u16string& file, Language language) {
  return Text(language, {u"Einstellungen gesichert in ", u"Settings saved to "}) + file;
}

std::u16string NoSettingsFileText(Language language) {
  return Text(language, {u"Keine Einstellungsdatei: mit --settings DATEI starten",
                         u"No settings file: start with --settings FILE"});
}

// Host items the tree lacks: not on the server, or, in a partial tree, not read.
std::u16string NotFoundText(bool partial, Language language) {
  // Begins with a blank because CountsText and SummaryText put the number directly before it.
  return partial ? Text(language, {u" nicht gelesen", u" not read"})
                 : Text(language, {u" nicht auf dem Server", u" not on server"});
}

// Tells three cases apart, and their order matters. The branch is used only in the last one, where
// the read went on to its end but a branch stayed incomplete.
std::u16string PartialTreeText(const OPCItemBrowser::PartialRead& partial,
                               const std::u16string& branch, Language language) {
  // Has to come before the next test, which looks at bEnded alone and would report a lost
  // connection as a namespace that is too large.
  if (partial.bEnded && partial.lFailure == platform::hr::kRpcUnavailable)
    return Text(language, {u"Baum unvollständig: die Verbindung ging verloren",
                           u"partial tree: the connection was lost"});
  // Reached when the read ended early for some reason other than kRpcUnavailable; the failure code
  // itself is not shown.
  if (partial.bEnded)
    return Text(language, {u"Baum unvollständig: der Namensraum ist zu groß",
                           u"partial tree: the namespace is too large"});
  // The quotation marks are split between the two texts: the first opens them, the second closes
  // them behind the branch.
  return Text(language, {u"Baum unvollständig: \"", u"partial tree: \""}) + branch +
         Text(language, {u"\" wurde nicht ganz gelesen", u"\" could not be read whole"});
}

// Each fragment brings its own blanks, two after a count's label, so nothing is added between the
// parts. A count of 0 is shown too, which keeps the five counts in their places; SummaryText
// leaves the last one out instead.
std::u16string CountsText(const StatusCounts& c, Language language) {
  return Number(c.selected) + Text(language, {u" ausgewählt  ", u" selected  "}) + Number(c.toAdd) +
         Text(language, {u" hinzufügen  ", u" to add  "}) + Number(c.toChange) +
         Text(language, {u" ändern  ", u" to change  "}) + Number(c.toRemove) +
         Text(language, {u" entfernen  ", u" to remove  "}) + Number(c.notOnServer) +
         NotFoundText(c.partial, language);
}

std::u16string HostValueLabel(Language language) { return Text(language, {u"Host: ", u"host: "}); }

// The two states need different hints because n, N, a and A are part of the pattern while it is
// typed and commands only afterwards.
std::u16string FindHints(Language language, bool editing) {
  if (editing) {
    return Text(language, {u"Eingabe: fertig  Rücktaste: löschen  Esc: schließen",
                           u"Enter: done  Backspace: delete  Esc: close"});
  }
  return Text(language, {u"n/Eingabe: nächster  N: voriger  a/A: alle wählen/abwählen  /: ändern  "
                         u"Esc: schließen",
                         u"n/Enter: next  N: previous  a/A: tick/clear all  /: edit  Esc: close"});
}

std::u16string FindPrompt(Language language) { return Text(language, {u"Suchen: ", u"Find: "}); }

// The current match counts from 0 and is shown from 1: current 2 of total 17 reads "match 3 of
// 17".
std::u16string MatchText(int32_t current, int32_t total, Language language) {
  // Tested first because Finder's current match is -1 when there is none, which would otherwise
  // read "match 0 of 0".
  if (total == 0) return Text(language, {u"kein Treffer", u"no match"});
  return Text(language, {u"Treffer ", u"match "}) + Number(current + 1) +
         Text(language, {u" von ", u" of "}) + Number(total);
}

// The percentage is printed as the caller worked it out, with no limit applied here: select with
// 40 gives "Ticking the matches: 40 % (Esc: stop)".
std::u16string SelectingMatchesText(bool select, int32_t percent, Language language) {
  return (select ? Text(language, {u"Treffer werden gewählt: ", u"Ticking the matches: "})
                 : Text(language,
                        {u"Wahl der Treffer wird aufgehoben: ", u"Clearing the matches: "})) +
         Number(percent) + Text(language, {u" % (Esc: anhalten)", u" % (Esc: stop)"});
}

// The number is that of the matches whose state changed, so it can be lower than the total in the
// find line when some were ticked already. Five changed before a stop read "Matches ticked: 5
// (stopped)".
std::u16string SelectedMatchesText(bool select, int32_t changed, bool stopped, Language language) {
  std::u16string text = select ? Text(language, {u"Treffer gewählt: ", u"Matches ticked: "})
                               : Text(language, {u"Treffer abgewählt: ", u"Matches cleared: "});
  text += Number(changed);
  if (stopped) text += Text(language, {u" (angehalten)", u" (stopped)"});
  return text;
}

// With 0 there is no number at all, only the statement that the ticks were kept; any other value
// is named as the count of ticks lost.
std::u16string BrowsedAgainText(int32_t notRestored, Language language) {
  if (notRestored == 0) {
    return Text(language, {u"Neu gelesen; die Wahl ist erhalten", u"Browsed again; ticks kept"});
  }
  // Only English needs a singular here, as the German word is the same in both numbers: 1 gives "1
  // tick could not be restored", 2 gives "2 ticks could not be restored".
  return Text(language, {u"Neu gelesen; ", u"Browsed again; "}) + Number(notRestored) +
         Text(language,
              {u" Häkchen nicht wiederhergestellt (nicht mehr auf dem Server)",
               notRestored == 1 ? u" tick could not be restored (no longer on the server)"
                                : u" ticks could not be restored (no longer on the server)"});
}

// As in the two texts after it, the first part opens the quotation marks and the second closes
// them, so the ProgID must be passed without its own.
std::u16string BrowseFailedText(const std::u16string& progID, Language language) {
  return Text(language, {u"Lesen von \"", u"Browsing \""}) + progID +
         Text(language, {u"\" fehlgeschlagen: kein Baum (F5: neu lesen)",
                         u"\" failed: no tree (F5: browse again)"});
}

// The flag decides what the user is told about the tree on screen: with earlier it is from the
// Browse before and complete as it was then, without it the tree holds just the part read before
// the failure.
std::u16string BrowseFailedKeptText(const std::u16string& progID, bool earlier, Language language) {
  return Text(language, {u"Lesen von \"", u"Browsing \""}) + progID +
         (earlier
              ? Text(language, {u"\" fehlgeschlagen; der Baum ist der vorige (F5: neu lesen)",
                                u"\" failed; the tree is the earlier one (F5: browse again)"})
              : Text(language, {u"\" fehlgeschlagen; der Baum zeigt, was gelesen wurde (F5: "
                                u"neu lesen)",
                                u"\" failed; the tree shows what was read (F5: browse again)"}));
}

std::u16string NothingWrittenText(const std::u16string& progID, Language language) {
  return Text(language, {u"kein Baum von \"", u"no tree of \""}) + progID +
         Text(language, {u"\" gelesen; nichts geschrieben", u"\" was read; nothing written"});
}

std::u16string QuitUnsavedPrompt(Language language) {
  return Text(language,
              {u"Ohne --out werden die Änderungen nirgends geschrieben. Trotzdem beenden?",
               u"Without --out the changes are written nowhere. Quit anyway?"});
}

// Takes no language, since the program's name is the same in both.
std::u16string QuitUnsavedTitle() { return u"opcbrowse"; }

std::u16string QuitWhileBusyPrompt(Language language) {
  return Text(language,
              {u"Das Lesen läuft noch oder wartet auf den Server. Jetzt beenden, ohne etwas zu "
               u"schreiben?",
               u"Browse is still reading or waiting for the server. Quit now without writing "
               u"anything?"});
}

// Ends in a blank because the path being typed follows directly behind it.
std::u16string WriteToPrompt(Language language) {
  return Text(language, {u"Schreiben nach (Eingabe: schreiben, Esc: zurück): ",
                         u"Write to (Enter: write, Esc: back): "});
}

std::u16string NotWrittenText(Language language) {
  return Text(language,
              {u"Nicht geschrieben; q: noch einmal versuchen", u"Not written; q: try again"});
}

// Joins the counts first and then says where they went, for example "2 to add, 1 to change, 0 to
// remove, 13 selected, 1 not on server; written to out.csv".
std::u16string SummaryText(const StatusCounts& c, const std::u16string& outFile,
                           Language language) {
  std::u16string counts = Number(c.toAdd) + Text(language, {u" hinzufügen, ", u" to add, "}) +
                          Number(c.toChange) + Text(language, {u" ändern, ", u" to change, "}) +
                          Number(c.toRemove) + Text(language, {u" entfernen, ", u" to remove, "}) +
                          Number(c.selected) + Text(language, {u" ausgewählt", u" selected"});
  // Only this count is left out when it is 0; the four before it are shown even then. Its
  // separator is added here, so the text before it has none at its end.
  if (c.notOnServer > 0)
    counts += u", " + Number(c.notOnServer) + NotFoundText(c.partial, language);
  // An empty file name is how the caller says that no output was written, so it must not pass one
  // after a successful write.
  if (outFile.empty())
    return counts + Text(language, {u"; nichts geschrieben", u"; nothing written"});
  return counts + Text(language, {u"; geschrieben nach ", u"; written to "}) + outFile;
}

}  // namespace host
