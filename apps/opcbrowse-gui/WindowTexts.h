// The desktop host's own texts, German or English as the control's texts are.
#pragma once

#include <QString>

#include "resources/Language.h"

namespace gui {

// Holds the window's and dialogs' texts as ready QStrings, all set by the constructor for one
// language. Menu texts may contain mnemonic ampersands, and some others contain numbered
// placeholders that have to be filled with QString::arg before display.
struct WindowTexts {
  explicit WindowTexts(resources::Language language);

  QString fileMenu, editMenu, viewMenu;
  QString open, browse, save, saveAs, settings, quit;
  QString find, findNext, findPrevious, tickMatches, closeFind, findPlaceholder;
  QString details, hostValue;
  QString openTitle, saveTitle, settingsFileTitle, itemFilter, changeSetFilter, settingsFilter;
  QString failureTitle;
  QString server, endpoint, computer, separator, compareField, compareID, compareName, showSystem,
      systemPrefix, replaceNames, languageLabel, sorted, numeric;
  QString german, english;
  QString connect, connectTitle, connectButton, serverOrUrl;
  QString showEndpoints, endpointsOfUrl, userName;
  QString helpMenu, keys, about, keysText, licence;
  QString tickBranch, untickBranch, expandAll, collapseAll, copyID, copyPath;
  QString saveSettingsAs;
  QString quitQuestion, saveButton, discardButton, cancelButton;
  QString log, selectedCount, toAddCount, toChangeCount, toRemoveCount, notOnServerCount,
      notReadCount;
  QString browsedLog, browseFailedLog;

  // The language the texts were made in. Assigning to it does not translate them; construct a new
  // object for that.
  resources::Language lang;
};

}  // namespace gui
