// Tests of LiveSlots against a plain list of flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "widgets/LiveSlots.h"

namespace widgets {
namespace {

// Checks every rank and every select against the flags.
void ExpectSame(const LiveSlots& slots, const std::vector<bool>& flags) {
  ASSERT_EQ(slots.size(), flags.size());
  int32_t live = 0;
  for (uint32_t slot = 0; slot < flags.size(); ++slot) {
    ASSERT_EQ(slots.isLive(slot), flags[slot]) << "slot " << slot;
    if (flags[slot]) {
      ++live;
      ASSERT_EQ(slots.select(live), slot) << "index " << live;
    }
    ASSERT_EQ(slots.rank(slot), live) << "slot " << slot;
    if (flags[slot]) ASSERT_EQ(slots.select(live), slot) << "index " << live << " after its rank";
  }
  EXPECT_FALSE(slots.isLive(static_cast<uint32_t>(flags.size())));
}

// Sizes around the 64-slot words and the Fenwick tree's powers of two, slots pushed dead or live
// (one in deadOneIn dead, none for 0: full words) and killed at random, also all of them.
TEST(LiveSlots, RankAndSelectMatchTheFlags) {
  std::mt19937 random(3);
  for (uint32_t size : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 4097u})
    for (uint32_t deadOneIn : {8u, 2u, 0u})
      for (int killShare : {0, 3, 10}) {
        SCOPED_TRACE(::testing::Message() << size << " slots, one in " << deadOneIn
                                          << " dead, kill share " << killShare);
        LiveSlots slots;
        std::vector<bool> flags;
        for (uint32_t i = 0; i < size; ++i) {
          // slot 0 as the sentinel
          const bool live = i != 0 && (deadOneIn == 0 || random() % deadOneIn != 0);
          slots.push(live);
          flags.push_back(live);
        }
        for (uint32_t slot = 0; slot < size; ++slot) {
          if (flags[slot] && static_cast<int>(random() % 10) < killShare) {
            const int32_t index = slots.rank(slot);
            slots.kill(slot);
            flags[slot] = false;
            // The index read before the kill now belongs to the next live slot.
            auto next = std::find(flags.begin() + slot, flags.end(), true);
            if (next != flags.end()) ASSERT_EQ(slots.select(index), next - flags.begin());
          }
        }
        ExpectSame(slots, flags);
        // Pushing after kills keeps the counts of the words before.
        slots.push(true);
        flags.push_back(true);
        ExpectSame(slots, flags);
      }
}

TEST(LiveSlots, ClearForgetsEverySlot) {
  LiveSlots slots;
  for (int i = 0; i < 200; ++i) slots.push(true);
  slots.clear();
  slots.push(false);
  slots.push(true);
  ExpectSame(slots, {false, true});
}

}  // namespace
}  // namespace widgets
