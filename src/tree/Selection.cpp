// This file implements the three-state selection and the tree's event handlers.
#include "control/OPCItemBrowser.h"

void OPCItemBrowser::ToggleNodeState(const widgets::Node& nod) {}
void OPCItemBrowser::SetChildNodesState(const widgets::Node& nod) {}
void OPCItemBrowser::UpdateParentNodesState(const widgets::Node& nod) {}
void OPCItemBrowser::mouseDown(int16_t button, int16_t shift, float x, float y) {}
void OPCItemBrowser::click() {}
void OPCItemBrowser::keyPress(int16_t& keyAscii) {}
