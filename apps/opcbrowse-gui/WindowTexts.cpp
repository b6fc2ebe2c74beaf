// This file implements the desktop host's German and English texts.
#include "opcbrowse-gui/WindowTexts.h"

#include "host/HostTexts.h"

namespace gui {

WindowTexts::WindowTexts(resources::Language language) : lang(language) {
  auto Tr = [language](const resources::Texts& texts) {
    return QString::fromStdU16String(host::Text(language, texts));
  };
  WindowTexts& t = *this;
  t.fileMenu = Tr({u"&Datei", u"&File"});
  t.editMenu = Tr({u"&Bearbeiten", u"&Edit"});
  t.viewMenu = Tr({u"&Ansicht", u"&View"});
  t.open = Tr({u"Host-Items &öffnen...", u"&Open host items..."});
  t.browse = Tr({u"&Neu lesen", u"&Browse again"});
  t.save = Tr({u"Änderungen &speichern", u"&Save changes"});
  t.saveAs = Tr({u"Änderungen speichern &unter...", u"Save changes &as..."});
  t.settings = Tr({u"&Einstellungen...", u"S&ettings..."});
  t.quit = Tr({u"&Beenden", u"&Quit"});
  t.find = Tr({u"&Suchen...", u"&Find..."});
  t.findNext = Tr({u"&Weitersuchen", u"Find &next"});
  t.findPrevious = Tr({u"&Rückwärts suchen", u"Find &previous"});
  t.tickMatches = Tr({u"Treffer &wählen", u"&Tick matches"});
  t.closeFind = Tr({u"Schließen", u"Close"});
  t.findPlaceholder = Tr({u"Text oder Item-ID", u"Text or item ID"});
  t.details = Tr({u"Details", u"Details"});
  t.id = Tr({u"Item-ID", u"Item ID"});
  t.path = Tr({u"Pfad", u"Path"});
  t.name = Tr({u"Name", u"Name"});
  t.dataType = Tr({u"Datentyp", u"Data type"});
  t.accessRights = Tr({u"Zugriffsrechte", u"Access rights"});
  t.fieldSize = Tr({u"Feldgröße", u"Field size"});
  t.accessPath = Tr({u"Zugriffspfad", u"Access path"});
  t.folder = Tr({u"Ordner", u"Folder"});
  t.openTitle = Tr({u"Host-Items öffnen", u"Open host items"});
  t.saveTitle = Tr({u"Änderungen speichern", u"Save changes"});
  t.settingsFileTitle = Tr({u"Einstellungen speichern", u"Save settings"});
  t.itemFilter = Tr({u"Item-Tabellen (*.csv *.json)", u"Item tables (*.csv *.json)"});
  t.changeSetFilter = Tr({u"CSV (*.csv);;JSON (*.json)", u"CSV (*.csv);;JSON (*.json)"});
  t.settingsFilter = Tr({u"Einstellungen (*)", u"Settings (*)"});
  t.failureTitle = Tr({u"opcbrowse-gui", u"opcbrowse-gui"});
  t.server = Tr({u"OPC-Server (ProgID)", u"OPC server (ProgID)"});
  t.endpoint = Tr({u"OPC-UA-Server (URL)", u"OPC UA server (URL)"});
  t.computer = Tr({u"Rechnername", u"Computer name"});
  t.separator = Tr({u"Trennzeichen (Code)", u"Separator (code)"});
  t.compareField = Tr({u"Vergleichsfeld", u"Compare field"});
  t.compareID = Tr({u"Item-ID", u"Item ID"});
  t.compareName = Tr({u"Item-Name", u"Item name"});
  t.showSystem = Tr({u"Systemitems zeigen", u"Show system items"});
  t.systemPrefix = Tr({u"Präfix der Systemitems", u"System item prefix"});
  t.replaceNames = Tr({u"Namen bereinigen", u"Sanitise names"});
  t.languageLabel = Tr({u"Sprache", u"Language"});
  t.sorted = Tr({u"Sortiert", u"Sorted"});
  t.numeric = Tr({u"Typ und Zugriff als Zahl", u"Type and access as numbers"});
  t.german = Tr({u"Deutsch", u"Deutsch"});
  t.english = Tr({u"English", u"English"});
}

}  // namespace gui
