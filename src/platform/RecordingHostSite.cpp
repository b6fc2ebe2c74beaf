// This file implements the recording host site.
#include "platform/RecordingHostSite.h"

#include <stdexcept>

#include "platform/Utf.h"

namespace platform {

namespace {
const char* AnswerName(MsgResult r) {
  switch (r) {
    case MsgResult::OK:
      return "OK";
    case MsgResult::Yes:
      return "Yes";
    default:
      return "No";
  }
}
}  // namespace

MsgResult RecordingHostSite::messageBox(const std::u16string& prompt, MsgButtons buttons,
                                        const std::u16string& title) {
  MsgResult answer = MsgResult::OK;
  if (buttons == MsgButtons::YesNo) {
    // A queued answer is used up only by a Yes/No box and is returned as queued, without a check
    // against the buttons.
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    } else if (failOnUnscripted_) {
      // Thrown before the box is recorded, so neither boxes() nor events() shows it.
      throw std::logic_error("unscripted Yes/No box: " + ToUtf8(prompt));
    } else {
      answer = MsgResult::Yes;
    }
  }
  boxes_.push_back(Box{prompt, buttons, title, answer});
  events_.push_back("box|" + ToUtf8(title) + "|" + ToUtf8(prompt) + "|" + AnswerName(answer));
  return answer;
}

void RecordingHostSite::processPendingMessages() {
  ++pendingMessageCalls_;
  // Logged before the callback runs, so whatever the callback triggers appears after this entry.
  events_.push_back("doevents");
  if (onMessages_) {
    std::function<void()> callback = onMessages_;  // a copy: the callback may replace itself
    callback();
  }
}

void RecordingHostSite::sleep(int milliseconds) {
  // Only the virtual clock moves; the thread does not wait.
  nowMs_ += milliseconds;
  events_.push_back("sleep " + std::to_string(milliseconds));
}

void RecordingHostSite::repaint() {
  ++repaints_;
  events_.push_back("repaint");
}

void RecordingHostSite::raiseChange() {
  ++changes_;
  events_.push_back("change");
  if (onChange_) {
    // Copied for the same reason as in processPendingMessages(): onChange() called from within the
    // callback would otherwise replace the function while it runs.
    std::function<void()> callback = onChange_;
    callback();
  }
}

}  // namespace platform
