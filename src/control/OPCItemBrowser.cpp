// This file implements the control object's construction and destruction.
#include "control/OPCItemBrowser.h"

OPCItemBrowser::OPCItemBrowser(platform::HostSite& site, automation::ServerFactory createServer)
    : site_(site), createServer_(std::move(createServer)), tvw_(&widgets::ImageList::Standard()) {
  tvw_.setEvents(this);
  lblInfo_.setCaption(u"Items werden aus dem OPCServer gelesen");
  lblInfo_.setHeight(kLabelHeight);
  pgs_.setHeight(kBarHeight);
  txt_.setVisible(false);
}

// Releases the connection and the tree's references first; Disconnect is Terminate's work.
OPCItemBrowser::~OPCItemBrowser() {
  oOPCServer.release();
  oBrowser.release();
  dicItemNodes.clear();
  dicSharedItemNodes.clear();
  nodRoot = widgets::Node();
}

void OPCItemBrowser::SetExtent(float width, float height) {
  scaleWidth_ = width;
  scaleHeight_ = height;
}
