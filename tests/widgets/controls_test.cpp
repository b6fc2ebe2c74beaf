// Tests of the progress bar's range and the checked sizes of child windows.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/FailsWith.h"
#include "widgets/SimpleControls.h"

namespace widgets {
namespace {

using platform::testing::FailsWith;
constexpr int32_t kInvalid = platform::err::kInvalidPropertyValue;

TEST(ProgressBar, ValuesOutsideTheRangeAreInvalid) {
  ProgressBar bar;
  EXPECT_EQ(bar.min(), 0);
  EXPECT_EQ(bar.max(), 100);
  // The range becomes 0..3 with both ends allowed, so 0 and 3 are the outermost good values and -1
  // and 4 the nearest bad ones.
  bar.setMax(3);
  for (int32_t value : {0, 3}) {
    bar.setValue(value);
    EXPECT_EQ(bar.value(), value);
  }
  for (int32_t value : {-1, 4, INT32_MAX}) {
    EXPECT_TRUE(FailsWith([&] { bar.setValue(value); }, kInvalid, u"Invalid property value"));
  }
  EXPECT_EQ(bar.value(), 3);
}

TEST(ProgressBar, TheRangeStaysNonEmptyAndHoldsTheValue) {
  ProgressBar bar;
  bar.setValue(50);
  // The minimum must stay below the maximum: 0..0 and 100..100 are both refused.
  EXPECT_TRUE(FailsWith([&] { bar.setMax(0); }, kInvalid));
  EXPECT_TRUE(FailsWith([&] { bar.setMin(100); }, kInvalid));
  // Moving an end past the value does not fail but pulls the value along: 50 becomes 10 here, and
  // -5 becomes 2 further down.
  bar.setMax(10);
  EXPECT_EQ(bar.value(), 10);
  bar.setMin(-5);
  bar.setValue(-5);
  bar.setMin(2);
  EXPECT_EQ(bar.value(), 2);
}

TEST(Window, SizesMustNotBeNegative) {
  Label label;
  label.setHeight(225);
  // NaN compares false with every number, so a check written as size < 0 alone would let it
  // through.
  for (float bad : {-1.0f, NAN}) {
    EXPECT_TRUE(FailsWith([&] { label.setHeight(bad); }, kInvalid));
    EXPECT_TRUE(FailsWith([&] { label.setWidth(bad); }, kInvalid));
  }
  EXPECT_EQ(label.height(), 225);
  label.setLeft(-10);  // positions may be negative
  EXPECT_EQ(label.left(), -10);
  TextBox box;
  EXPECT_TRUE(box.visible());
  EXPECT_TRUE(box.enabled());
}

}  // namespace
}  // namespace widgets
