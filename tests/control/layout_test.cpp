// Tests of the layout of the child controls, the information display and the progress bar.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ControlFixture.h"

namespace {

// Left, top, width and height of a child control.
struct Box {
  float left, top, width, height;
  // Sizes are compared exactly. They are whole numbers of twips, small enough for a float to hold
  // without rounding.
  bool operator==(const Box&) const = default;
};
Box BoxOf(const widgets::Window& w) { return {w.left(), w.top(), w.width(), w.height()}; }
// GoogleTest finds this function by its name and prints the four numbers when a comparison fails,
// in place of the raw bytes.
void PrintTo(const Box& b, std::ostream* os) {
  *os << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}

// The tests give the control a size or change its information text, then read the positions of the
// four children. The label (225) and the bar (150) form a strip of 375 twips at the bottom. An
// open display shortens the tree and the text box by that strip, and a closed one gives them the
// full height.
class LayoutTest : public ControlFixture {
 protected:
  // A control of the given size, laid out by its host's Resize.
  void ResizeTo(float width, float height) {
    // The size has to be set before Resize, which arranges the children for the size it finds.
    ctl->SetExtent(width, height);
    ctl->Resize();
  }
  // The tree has the full height only while the display is closed, so a difference means open.
  bool DisplayOpen() const { return ctl->tvw().height() != ctl->ScaleHeight(); }
};

TEST_F(LayoutTest, ANewControlIsLaidOutWithTheDisplayClosed) {
  EXPECT_EQ(BoxOf(ctl->tvw()), (Box{0, 0, 4800, 3600}));
  EXPECT_EQ(BoxOf(ctl->txt()), (Box{0, 0, 4800, 3600}));
  // The strip keeps its place while the display is closed: 3600 - 375 = 3225 for the label and
  // 3600 - 150 = 3450 for the bar, over the lower end of the tree's area.
  EXPECT_EQ(BoxOf(ctl->lblInfo()), (Box{0, 3225, 4800, 225}));
  EXPECT_EQ(BoxOf(ctl->pgs()), (Box{0, 3450, 4800, 150}));
  EXPECT_FALSE(ctl->txt().visible());
  EXPECT_TRUE(ctl->tvw().enabled());
  EXPECT_EQ(ctl->lblInfo().caption(), u"Items werden aus dem OPCServer gelesen");
  EXPECT_EQ(ctl->pgs().min(), 0);
}

TEST_F(LayoutTest, AControl3000TwipsHighWithTheDisplayOpenAndClosed) {
  ResizeTo(4800, 3000);
  ctl->put_Information(u"Reading");
  // 3000 - 375 = 2625, which is also the top of the label. The bar follows at 2625 + 225 = 2850.
  EXPECT_EQ(BoxOf(ctl->tvw()), (Box{0, 0, 4800, 2625}));
  EXPECT_EQ(BoxOf(ctl->txt()), (Box{0, 0, 4800, 2625}));
  EXPECT_EQ(BoxOf(ctl->lblInfo()), (Box{0, 2625, 4800, 225}));
  EXPECT_EQ(BoxOf(ctl->pgs()), (Box{0, 2850, 4800, 150}));
  EXPECT_TRUE(ctl->txt().visible());
  EXPECT_FALSE(ctl->tvw().enabled());  // switched off for the user
  EXPECT_TRUE(ctl->tvw().visible());
  EXPECT_EQ(ctl->lblInfo().caption(), u"Reading");
  EXPECT_EQ(site.pendingMessageCalls(), 11);

  ctl->put_Information(u"");
  EXPECT_EQ(BoxOf(ctl->tvw()), (Box{0, 0, 4800, 3000}));
  EXPECT_EQ(BoxOf(ctl->txt()), (Box{0, 0, 4800, 3000}));
  EXPECT_FALSE(ctl->txt().visible());
  EXPECT_TRUE(ctl->tvw().enabled());
  EXPECT_EQ(ctl->lblInfo().caption(), u"");
  // The count is still 11 from the opening, so closing processed no messages.
  EXPECT_EQ(site.pendingMessageCalls(), 11);
}

TEST_F(LayoutTest, InformationCases) {
  struct Case {
    const char* name;
    bool openBefore;
    std::u16string text;
    bool openAfter;
    int messageTurns;
  };
  // Only the empty text closes the display; a text of blanks opens it. Messages are processed on
  // the change from closed to open, not for a new text in an open display.
  const Case cases[] = {
      {"empty while closed", false, u"", false, 0},
      {"text while closed", false, u"Reading", true, 11},
      {"blanks while closed", false, u"  ", true, 11},
      {"second text while open", true, u"Selecting", true, 0},
      {"empty while open", true, u"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl = MakeControl();
    if (c.openBefore) ctl->put_Information(u"Reading");
    // The bar is moved to 2 of 5 first, so that its return to 0 can be seen. A maximum of 2 or
    // less would let it fill up.
    ctl->put_MaxCount(5);
    ctl->ValueChanged();
    ctl->ValueChanged();
    const Box treeBefore = BoxOf(ctl->tvw());
    const int turnsBefore = site.pendingMessageCalls();

    ctl->put_Information(c.text);
    EXPECT_EQ(ctl->lblInfo().caption(), c.text);
    EXPECT_EQ(ctl->pgs().value(), 0);
    EXPECT_EQ(DisplayOpen(), c.openAfter);
    EXPECT_EQ(ctl->txt().visible(), c.openAfter);
    EXPECT_EQ(site.pendingMessageCalls() - turnsBefore, c.messageTurns);
    if (c.openBefore == c.openAfter) {
      // When the display stays as it was, the tree must not move either.
      EXPECT_EQ(BoxOf(ctl->tvw()), treeBefore);
    }
  }
}

TEST_F(LayoutTest, MaxCountAcceptsOnlyPositiveValues) {
  ctl->put_MaxCount(7);
  // Zero and negative values are ignored without a failure, so the 7 set before stays.
  for (int32_t n : {0, -1, INT32_MIN}) {
    ctl->put_MaxCount(n);
    EXPECT_EQ(ctl->pgs().max(), 7) << n;
  }
  ctl->put_MaxCount(INT32_MAX);
  EXPECT_EQ(ctl->pgs().max(), INT32_MAX);
}

TEST_F(LayoutTest, ValueChangedFillsTheBarThenClosesTheDisplay) {
  ctl->put_Information(u"Reading");
  ctl->put_MaxCount(3);
  for (int32_t expected : {1, 2, 3}) {
    ctl->ValueChanged();
    EXPECT_EQ(ctl->pgs().value(), expected);
    EXPECT_TRUE(DisplayOpen());
  }
  // The bar is full at 3 when this fourth call comes. It closes the display and leaves the bar at
  // 1, as the first step of a new count.
  ctl->ValueChanged();
  EXPECT_EQ(ctl->pgs().value(), 1);
  EXPECT_FALSE(DisplayOpen());
  EXPECT_EQ(ctl->lblInfo().caption(), u"");
  EXPECT_EQ(site.pendingMessageCalls(), 11);  // only the opening processed messages
}

TEST_F(LayoutTest, ValueChangedIgnoresFailures) {
  // A size the tree refuses: closing the display from the full bar fails inside ValueChanged.
  ctl->put_Information(u"Reading");
  ctl->put_MaxCount(1);
  ctl->ValueChanged();
  // There is no Resize after the new size, so the refusal first comes up inside ValueChanged. A
  // Resize here would meet it earlier.
  ctl->SetExtent(4800, -10);
  EXPECT_NO_THROW(ctl->ValueChanged());
  EXPECT_EQ(ctl->pgs().value(), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LayoutTest, ResizeCases) {
  struct Case {
    const char* name;
    float width, height;
    Box tree, label, bar;
    std::vector<std::string> boxes;
  };
  // The display is closed, so the tree gets the full height even at 300, while the strip starts at
  // 300 - 375 = -75. A width of -1 is refused with error 380, and the children keep the boxes they
  // had in a new control.
  const Case cases[] = {
      {"larger", 6000, 5000, {0, 0, 6000, 5000}, {0, 4625, 6000, 225}, {0, 4850, 6000, 150}, {}},
      {"lower than the strip",
       2000,
       300,
       {0, 0, 2000, 300},
       {0, -75, 2000, 225},
       {0, 150, 2000, 150},
       {}},
      {"negative width",
       -1,
       3000,
       {0, 0, 4800, 3600},
       {0, 3225, 4800, 225},
       {0, 3450, 4800, 150},
       {FailureBox("OrderElements", 380)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.clearEvents();
    ctl = MakeControl();
    // The list of boxes goes on through all cases, so the older entries are counted here and cut
    // off below.
    const size_t boxesBefore = site.boxes().size();
    EXPECT_NO_THROW(ResizeTo(c.width, c.height));
    EXPECT_EQ(BoxOf(ctl->tvw()), c.tree);
    EXPECT_EQ(BoxOf(ctl->lblInfo()), c.label);
    EXPECT_EQ(BoxOf(ctl->pgs()), c.bar);
    std::vector<std::string> boxes = Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + boxesBefore);
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST_F(LayoutTest, AControlLowerThanTheStripOpensWithATreeOfHeightZero) {
  ResizeTo(4800, 300);
  EXPECT_NO_THROW(ctl->put_Information(u"Reading"));
  // 300 - 375 would be -75, a height the tree refuses, so an open display stops at 0.
  EXPECT_EQ(ctl->tvw().height(), 0);
  EXPECT_EQ(ctl->txt().height(), 0);
  EXPECT_TRUE(ctl->txt().visible());
  EXPECT_FALSE(ctl->tvw().enabled());
  ctl->put_Information(u"");
  EXPECT_EQ(ctl->tvw().height(), 300);
  EXPECT_FALSE(ctl->txt().visible());
  EXPECT_TRUE(ctl->tvw().enabled());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LayoutTest, ResizeWhileOpenKeepsTheDisplayOpenAtTheNewSize) {
  ctl->put_Information(u"Reading");
  ResizeTo(6000, 3000);
  // The strip is taken off the new height because the display is still open: 3000 - 375 = 2625.
  EXPECT_EQ(BoxOf(ctl->tvw()), (Box{0, 0, 6000, 2625}));
  EXPECT_EQ(BoxOf(ctl->txt()), (Box{0, 0, 6000, 2625}));
  EXPECT_EQ(BoxOf(ctl->lblInfo()), (Box{0, 2625, 6000, 225}));
  EXPECT_EQ(BoxOf(ctl->pgs()), (Box{0, 2850, 6000, 150}));
  EXPECT_TRUE(ctl->txt().visible());
  EXPECT_FALSE(ctl->tvw().enabled());
  // The 11 are from the opening; a resize of the open display processes no messages.
  EXPECT_EQ(site.pendingMessageCalls(), 11);

  ctl->put_Information(u"");
  // Closing uses the new size and not the 3600 at which the display was opened.
  EXPECT_EQ(ctl->tvw().height(), 3000);
  EXPECT_FALSE(ctl->txt().visible());
  EXPECT_TRUE(ctl->tvw().enabled());
}

}  // namespace
