// A host site for tests and scripts: records what the control asks, answers message boxes from
// a script and runs a virtual clock, so that waits take no time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/HostSite.h"

namespace platform {

class RecordingHostSite : public HostSite {
 public:
  struct Box {
    std::u16string prompt;
    MsgButtons buttons;
    std::u16string title;
    MsgResult answer;
  };

  // OK boxes are answered OK; Yes/No boxes with the queued answers in order, then with the
  // default button Yes, or, after failOnUnscriptedBox(), by throwing std::logic_error (which the
  // control does not catch, so the test fails loudly).
  MsgResult messageBox(const std::u16string& prompt, MsgButtons buttons,
                       const std::u16string& title) override;
  void processPendingMessages() override;
  void sleep(int milliseconds) override;  // advances the clock at once
  void repaint() override;
  void raiseChange() override;

  // ---- the script ----
  void queueAnswer(MsgResult answer) { answers_.push_back(answer); }
  void failOnUnscriptedBox() { failOnUnscripted_ = true; }
  // Run on every processPendingMessages / raiseChange, after it is logged (for re-entry tests).
  void onProcessPendingMessages(std::function<void()> f) { onMessages_ = std::move(f); }
  void onChange(std::function<void()> f) { onChange_ = std::move(f); }

  // ---- what was recorded ----
  const std::vector<Box>& boxes() const { return boxes_; }
  int64_t nowMs() const { return nowMs_; }
  int pendingMessageCalls() const { return pendingMessageCalls_; }
  int repaints() const { return repaints_; }
  int changes() const { return changes_; }
  // One entry per call, in order, in UTF-8: "box|<title>|<prompt>|<answer>" (answer OK, Yes or
  // No), "doevents", "sleep <ms>", "repaint", "change".
  const std::vector<std::string>& events() const { return events_; }
  void clearEvents() { events_.clear(); }

 private:
  std::deque<MsgResult> answers_;
  bool failOnUnscripted_ = false;
  std::function<void()> onMessages_;
  std::function<void()> onChange_;
  std::vector<Box> boxes_;
  int64_t nowMs_ = 0;
  int pendingMessageCalls_ = 0;
  int repaints_ = 0;
  int changes_ = 0;
  std::vector<std::string> events_;
};

}  // namespace platform
