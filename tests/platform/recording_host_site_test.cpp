// Tests of the recording host site.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/RecordingHostSite.h"

namespace platform {
namespace {

// Drives a RecordingHostSite as its client would, then reads back what it kept. Answers to message
// boxes come from a queue first and otherwise from a default that depends on the buttons. Calls
// append lines to one shared event log, while counters and a simulated clock are kept beside it.
TEST(RecordingHostSite, AnswersFromTheScriptAndLogsInOrder) {
  RecordingHostSite site;
  site.queueAnswer(MsgResult::No);
  EXPECT_EQ(site.messageBox(u"Retry?", MsgButtons::YesNo, u"Connect"), MsgResult::No);
  // The single queued No is used up by now, so the default answers: Yes for YesNo, OK for a plain
  // OK box.
  EXPECT_EQ(site.messageBox(u"Again?", MsgButtons::YesNo, u"Connect"), MsgResult::Yes);
  EXPECT_EQ(site.messageBox(u"5   Fehler", MsgButtons::OK, u"IsOk"), MsgResult::OK);
  site.sleep(500);
  site.sleep(1500);
  site.processPendingMessages();
  site.repaint();
  site.raiseChange();
  EXPECT_EQ(site.events(),
            (std::vector<std::string>{"box|Connect|Retry?|No", "box|Connect|Again?|Yes",
                                      "box|IsOk|5   Fehler|OK", "sleep 500", "sleep 1500",
                                      "doevents", "repaint", "change"}));
  // The clock moves by the requested sleeps alone: 500 + 1500.
  EXPECT_EQ(site.nowMs(), 2000);
  EXPECT_EQ(site.pendingMessageCalls(), 1);
  EXPECT_EQ(site.repaints(), 1);
  EXPECT_EQ(site.changes(), 1);
  ASSERT_EQ(site.boxes().size(), 3u);
  EXPECT_EQ(site.boxes()[2].buttons, MsgButtons::OK);
  EXPECT_EQ(site.boxes()[2].title, u"IsOk");
}

TEST(RecordingHostSite, CanRefuseUnscriptedBoxes) {
  RecordingHostSite site;
  site.failOnUnscriptedBox();
  EXPECT_EQ(site.messageBox(u"Fine", MsgButtons::OK, u"T"), MsgResult::OK);
  EXPECT_THROW(site.messageBox(u"Question", MsgButtons::YesNo, u"T"), std::logic_error);
}

TEST(RecordingHostSite, CallbacksRunOnEachCallAndMayReenter) {
  RecordingHostSite site;
  int depth = 0;
  site.onProcessPendingMessages([&] {
    // The post-increment lets just the outermost call re-enter; without it the callback would
    // recurse without end.
    if (depth++ == 0) site.processPendingMessages();  // a nested event loop turn
  });
  site.onChange([&] { site.repaint(); });
  site.processPendingMessages();
  site.raiseChange();
  EXPECT_EQ(site.pendingMessageCalls(), 2);
  EXPECT_EQ(site.events(), (std::vector<std::string>{"doevents", "doevents", "change", "repaint"}));
  site.clearEvents();
  EXPECT_TRUE(site.events().empty());
}

}  // namespace
}  // namespace platform
