// This file implements the control object's construction and destruction.
#include "control/OPCItemBrowser.h"


OPCItemBrowser::OPCItemBrowser(platform::HostSite& site, automation::ServerFactory createServer)
    : site_(site), createServer_(std::move(createServer)), tvw_(&widgets::ImageList::Standard()) {}

OPCItemBrowser::~OPCItemBrowser() = default;

void OPCItemBrowser::SetExtent(float width, float height) {
  scaleWidth_ = width;
  scaleHeight_ = height;
}
