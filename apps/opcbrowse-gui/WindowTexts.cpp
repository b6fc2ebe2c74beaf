// This file implements the desktop host's German and English texts.
#include "opcbrowse-gui/WindowTexts.h"

#include "host/HostTexts.h"

namespace gui {

// Fills every text member once, in the language passed in, so that the window and its dialogs can
// read plain QStrings. Each assignment hands a German and English pair to one local helper, which
// picks a text through host::Text and converts it from UTF-16. Nothing is looked up later: another
// language needs a new WindowTexts, and widgets that already took a text need it set again. An
// ampersand marks the mnemonic letter of a menu entry or button.
WindowTexts::WindowTexts(resources::Language language) : lang(language) {
  // The pairs are written German first, then English. Both are the same type, so a swapped pair
  // would still compile and show the wrong language.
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
  // SettingsDialog also makes its title from this text by removing the ampersand and three
  // separate dots; a single ellipsis character would stay in the title.
  t.settings = Tr({u"&Einstellungen...", u"S&ettings..."});
  t.quit = Tr({u"&Beenden", u"&Quit"});
  t.find = Tr({u"&Suchen...", u"&Find..."});
  t.findNext = Tr({u"&Weitersuchen", u"Find &next"});
  t.findPrevious = Tr({u"&Rückwärts suchen", u"Find &previous"});
  t.tickMatches = Tr({u"Treffer &wählen", u"&Tick matches"});
  t.closeFind = Tr({u"Schließen", u"Close"});
  t.findPlaceholder = Tr({u"Text oder Item-ID", u"Text or item ID"});
  t.details = Tr({u"Details", u"Details"});
  // %1 is a QString::arg placeholder and has to appear in both languages, or the value would be
  // missing from one of them.
  t.hostValue = Tr({u"Host: %1", u"host: %1"});
  // File dialog titles are written out separately, without the mnemonics and dots that the
  // matching menu texts carry.
  t.openTitle = Tr({u"Host-Items öffnen", u"Open host items"});
  t.saveTitle = Tr({u"Änderungen speichern", u"Save changes"});
  t.settingsFileTitle = Tr({u"Einstellungen speichern", u"Save settings"});
  t.itemFilter = Tr({u"Item-Tabellen (*.csv *.json)", u"Item tables (*.csv *.json)"});
  // Two semicolons separate filters the user chooses between, whereas a blank inside the brackets,
  // as in itemFilter, lets one filter match several extensions.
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
  // Each language is named in itself whatever the current one is, so a user who cannot read the
  // current texts still finds their own.
  t.german = Tr({u"Deutsch", u"Deutsch"});
  t.english = Tr({u"English", u"English"});
  t.connect = Tr({u"&Verbinden...", u"&Connect..."});
  t.connectTitle = Tr({u"Mit einem Server verbinden", u"Connect to a server"});
  t.connectButton = Tr({u"Verbinden", u"Connect"});
  t.serverOrUrl =
      Tr({u"Server (ProgID oder opc.tcp://-URL)", u"Server (ProgID or opc.tcp:// URL)"});
  t.showEndpoints = Tr({u"&Endpunkte zeigen", u"Show &endpoints"});
  t.endpointsOfUrl = Tr({u"Endpunkte hat nur ein Server mit opc.tcp://-URL",
                         u"Only a server with an opc.tcp:// URL has endpoints"});
  t.userName = Tr({u"Benutzer (leer: anonym)", u"User (empty: anonymous)"});
  t.helpMenu = Tr({u"&Hilfe", u"&Help"});
  t.keys = Tr({u"&Tasten", u"&Keys"});
  t.about = Tr({u"Ü&ber opcbrowse-gui", u"&About opcbrowse-gui"});
  // Adjacent literals join into one string per language, with \n ending each line. The comma after
  // the last German line is what separates the two texts. The keys are plain words here, not taken
  // from the actions, so a changed shortcut has to be edited in both languages.
  t.keysText =
      Tr({u"Leertaste: wählt den markierten Knoten mit seinem Zweig oder hebt die Wahl auf\n"
          u"Klick auf das Kästchen: ebenso; Klick auf den Text: markiert\n"
          u"↑ ↓ Pos1 Ende Bild↑ Bild↓: bewegen die Markierung\n"
          u"← →: schließt / öffnet den Ordner; Eingabe oder Doppelklick: öffnet oder schließt\n"
          u"Strg+F: suchen; F3 / Umschalt+F3: nächster / voriger Treffer\n"
          u"Strg+C: kopiert die Item-ID; rechte Maustaste: Menü des Knotens\n"
          u"F5: neu lesen, die Wahl bleibt\n"
          u"Strg+S / Strg+Umschalt+S: Änderungen speichern / speichern unter\n"
          u"Strg+O: Host-Items öffnen; Strg+K: verbinden; Strg+Q: beenden",
          u"Space: ticks or clears the highlighted node with its branch\n"
          u"Click on the box: the same; click on the label: highlights\n"
          u"↑ ↓ Home End PgUp PgDn: move the highlight\n"
          u"← →: close / open the folder; Enter or double click: opens or closes\n"
          u"Ctrl+F: find; F3 / Shift+F3: next / previous match\n"
          u"Ctrl+C: copies the item ID; right mouse button: the node's menu\n"
          u"F5: browse again, keeping the ticks\n"
          u"Ctrl+S / Ctrl+Shift+S: save the changes / save them as\n"
          u"Ctrl+O: open host items; Ctrl+K: connect; Ctrl+Q: quit"});
  t.licence = Tr({u"Lizenz: Apache-2.0", u"Licence: Apache-2.0"});
  // Within these six node texts each language uses a different mnemonic for each entry: T, U, E,
  // C, I, P in English and W, A, F, S, K, P in German. Keep them distinct, so that one key picks
  // one entry.
  t.tickBranch = Tr({u"Zweig &wählen", u"&Tick branch"});
  t.untickBranch = Tr({u"Zweig &abwählen", u"&Untick branch"});
  t.expandAll = Tr({u"Alles darunter ö&ffnen", u"&Expand all below"});
  t.collapseAll = Tr({u"Alles darunter &schließen", u"&Collapse all below"});
  t.copyID = Tr({u"Item-ID &kopieren", u"Copy item &ID"});
  t.copyPath = Tr({u"&Pfad kopieren", u"Copy &path"});
  t.saveSettingsAs = Tr({u"Einstellungen speichern &unter...", u"Save settings &as..."});
  t.quitQuestion = Tr({u"Die Änderungen speichern?", u"Save the changes?"});
  t.saveButton = Tr({u"Speichern", u"Save"});
  t.discardButton = Tr({u"Verwerfen", u"Discard"});
  t.cancelButton = Tr({u"Abbrechen", u"Cancel"});
  t.log = Tr({u"Protokoll", u"Log"});
  t.selectedCount = Tr({u"%1 ausgewählt", u"%1 selected"});
  t.toAddCount = Tr({u"%1 hinzufügen", u"%1 to add"});
  t.toChangeCount = Tr({u"%1 ändern", u"%1 to change"});
  t.toRemoveCount = Tr({u"%1 entfernen", u"%1 to remove"});
  t.notOnServerCount = Tr({u"%1 nicht auf dem Server", u"%1 not on server"});
  t.notReadCount = Tr({u"%1 nicht gelesen", u"%1 not read"});
  // %2 is the node count and %3 the seconds, for example: Browsed "A": 1000 nodes in 0.5 s. The
  // text for a Browse without a tree has no count, so there the seconds are %2 and the arguments
  // differ.
  t.browsedLog = Tr({u"\"%1\" gelesen: %2 Knoten in %3 s", u"Browsed \"%1\": %2 nodes in %3 s"});
  t.browseFailedLog = Tr({u"\"%1\" gelesen, kein Baum (%2 s)", u"Browsed \"%1\": no tree (%2 s)"});
}

}  // namespace gui
