// This file implements the layout, the information line and the progress.
#include <algorithm>

#include "control/OPCItemBrowser.h"

namespace {
// Turns of the host's message loop that paint the opened display before the stage begins.
constexpr int kPaintTurns = 11;
}  // namespace

bool OPCItemBrowser::OrderElements() {
  try {
    tvw_.setLeft(0);
    tvw_.setTop(0);
    tvw_.setWidth(ScaleWidth());
    tvw_.setHeight(ScaleHeight());
    txt_.setLeft(tvw_.left());
    txt_.setTop(tvw_.top());
    txt_.setWidth(tvw_.width());
    txt_.setHeight(tvw_.height());
    lblInfo_.setHeight(kLabelHeight);
    lblInfo_.setLeft(0);
    lblInfo_.setTop(tvw_.height() - (pgs_.height() + lblInfo_.height()));
    lblInfo_.setWidth(tvw_.width());
    pgs_.setHeight(kBarHeight);
    pgs_.setLeft(0);
    pgs_.setTop(tvw_.height() - pgs_.height());
    pgs_.setWidth(ScaleWidth());
    return true;
  } catch (const platform::ComError& e) {
    return Failed(e, u"OrderElements");
  }
}

// The display is open exactly while the tree is shorter than the control.
void OPCItemBrowser::put_Information(const std::u16string& sNewValue) {
  lblInfo_.setCaption(sNewValue);
  pgs_.setValue(0);
  const bool bOpen = tvw_.height() != ScaleHeight();
  if (!sNewValue.empty() && !bOpen) OpenInformation();
  if (sNewValue.empty() && bOpen) CloseInformation();
}

float OPCItemBrowser::OpenTreeHeight() const {
  return std::max(0.0f, tvw_.height() - (pgs_.height() + lblInfo_.height()));
}

void OPCItemBrowser::OpenInformation() {
  tvw_.setHeight(OpenTreeHeight());
  tvw_.setEnabled(false);
  txt_.setVisible(true);
  txt_.setHeight(tvw_.height());
  for (int i = 0; i < kPaintTurns; ++i) site_.processPendingMessages();
}

// The tree gets the control's height back, also when opening had to stop at 0.
void OPCItemBrowser::CloseInformation() {
  tvw_.setHeight(ScaleHeight());
  tvw_.setEnabled(true);
  txt_.setHeight(tvw_.height());
  txt_.setVisible(false);
}

void OPCItemBrowser::put_MaxCount(int32_t lNewValue) {
  if (lNewValue > 0) pgs_.setMax(lNewValue);
}

// Every step goes on after a failure of the one before, and none reaches the caller.
void OPCItemBrowser::ValueChanged() {
  try {
    if (pgs_.max() == pgs_.value()) {
      try {
        pgs_.setValue(0);
      } catch (const platform::ComError&) {
      }
      put_Information(u"");
    }
  } catch (const platform::ComError&) {
  }
  try {
    pgs_.setValue(pgs_.value() + 1);
  } catch (const platform::ComError&) {
  }
}
