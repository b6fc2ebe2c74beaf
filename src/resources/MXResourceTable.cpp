// This file implements the table of the control's German and English texts.
#include "resources/MXResourceTable.h"

#include "resources/MXResource.h"

namespace MXResourceTable {

// Runs when a thread first uses the text state and again in SelectLanguage; the repeat changes
// nothing, because AddText keeps a key that is present.
void FillTextTable() {
  using MXResource::AddText;
  AddText(0, {u"DEVEDOzazOrudovi", u"DEVEDOzazOrudovi"});
  AddText(1, {u"Version : 1.00", u"Version : 1.00"});
  // Empty in both columns, so GetText(10) returns "@10".
  AddText(10, {u"", u""});
  AddText(11, {u"Items werden gelesen...", u"Items are reading..."});
  AddText(12, {u"Items werden selektiert...", u"Items are selected..."});
  // GetText replaces @1@ with its first argument; called without one, it inserts nothing there.
  AddText(13, {u"Das Lesen endete nach @1@ Knoten; der Baum ist unvollst\u00e4ndig.",
               u"The read ended after @1@ nodes; the tree is partial."});
  AddText(14, {u"Der Baum ist unvollst\u00e4ndig.", u"The tree is partial."});
  AddText(100, {u"Info", u"Info"});
  AddText(101, {u"Geben Sie bitte das OPCServer-ProgId an.",
                u"Geben Sie bitte das OPCServer-ProgId an."});
}

}  // namespace MXResourceTable
