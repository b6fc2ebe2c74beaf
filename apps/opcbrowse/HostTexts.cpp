// This file implements the terminal host's German and English texts.
#include "opcbrowse/HostTexts.h"

#include "platform/Convert.h"
#include "resources/MXResource.h"

namespace opcbrowse {

namespace {
// Widening from int32_t to int64_t loses nothing, so each of SummaryText's four counts reaches
// NumberText unchanged.
std::u16string Number(int32_t n) { return platform::NumberText(static_cast<int64_t>(n)); }
}  // namespace

// Column 1 means English and every other column reads as German. The column is read afresh on each
// call, so a change of language shows in the next call's answer.
bool ControlTextsEnglish() { return MXResource::lTextColumn() == 1; }

std::u16string KeyHelp(bool english) {
  return english ? u"Space/click [ ]: tick  ←→: fold  F2: save settings  F5: browse again  "
                   u"F10: quit"
                 : u"Leertaste/Klick [ ]: wählen  ←→: zu/auf  F2: sichern  F5: neu lesen  "
                   u"F10: Ende";
}

std::u16string ButtonText(platform::MsgResult button, bool english) {
  // Yes and No are the two buttons with a text per language; every other value falls to "OK",
  // which serves both.
  switch (button) {
    case platform::MsgResult::Yes:
      return english ? u"Yes" : u"Ja";
    case platform::MsgResult::No:
      return english ? u"No" : u"Nein";
    default:
      return u"OK";
  }
}

std::u16string SettingsSavedText(const std::u16string& file, bool english) {
  return (english ? u"Settings saved to " : u"Einstellungen gesichert in ") + file;
}

std::u16string NoSettingsFileText(bool english) {
  return english ? u"No settings file: start with --settings FILE"
                 : u"Keine Einstellungsdatei: mit --settings DATEI starten";
}

std::u16string SummaryText(int32_t toAdd, int32_t toChange, int32_t toRemove, int32_t selected,
                           const std::u16string& outFile, bool english) {
  std::u16string counts =
      english ? Number(toAdd) + u" to add, " + Number(toChange) + u" to change, " +
                    Number(toRemove) + u" to remove, " + Number(selected) + u" selected"
              : Number(toAdd) + u" hinzufügen, " + Number(toChange) + u" ändern, " +
                    Number(toRemove) + u" entfernen, " + Number(selected) + u" ausgewählt";
  // An empty file name means nothing was written, so the text ends after the counts. With 2, 0, 1,
  // 5 and "a.csv" the English text is "2 to add, 0 to change, 1 to remove, 5 selected; written to
  // a.csv".
  if (outFile.empty()) return counts;
  return counts + (english ? u"; written to " : u"; geschrieben nach ") + outFile;
}

}  // namespace opcbrowse
