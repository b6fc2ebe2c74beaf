// This file implements Browse, IsOk and Terminate.
#include "control/OPCItemBrowser.h"
#include "resources/MXResource.h"

using platform::ComError;

bool OPCItemBrowser::IsOk() {
  try {
    if (get_OPCServerProgID().empty()) {
      MsgBox(MXResource::GetText(101), platform::MsgButtons::OK, MXResource::GetText(100));
      return false;
    }
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"IsOk");
  }
}

// A stage that stops the sequence has told the user itself, so Browse still succeeds then. A
// partial tree is eErrors: the host must not take it for the whole namespace.
enmBrowseSuccess OPCItemBrowser::Browse() {
  try {
    if (!IsOk()) return eSuccess;
    put_Information(MXResource::GetText(11));
    if (!ReadAllDataItems()) return eSuccess;
    if (!ReadAllOPCItems()) return eSuccess;
    if (ShowSystemItems == VARIANT_FALSE && bFlatNamespace == VARIANT_FALSE) RemoveAllEmptyNodes();
    put_Information(MXResource::GetText(12));
    SelectExistsItems();
    put_Information(u"");
    if (!udtPartial) return eSuccess;
    // The tree stays usable; the information line keeps saying that it is partial.
    lblInfo_.setCaption(MXResource::GetText(14));
    return eErrors;
  } catch (const ComError& e) {
    ShowFailure(e, u"Browse");
    return eFailed;
  }
}

// Node by node from index 1, so that a huge tree is emptied in logarithmic steps.
VARIANT_BOOL OPCItemBrowser::Terminate() {
  try {
    while (tvw_.count() != 0) tvw_.remove(1);
    if (!oOPCServer.isNothing()) oOPCServer->disconnect();
    dicItemNodes.clear();
    dicSharedItemNodes.clear();
    dicHostKeyAliases.clear();
    nodRoot = widgets::Node();
    dicHostItems.clear();
    oOPCServer.release();
    oBrowser.release();
    return VARIANT_TRUE;
  } catch (const ComError& e) {
    ShowFailure(e, u"Terminate");
    return VARIANT_FALSE;
  }
}
