/*
 * Checks that overlapping keep-awake holds share one activity, which the first successful begin
 * starts and the last release ends, using callbacks that count their calls.
 */
#include <gtest/gtest.h>

#include "power/awake.hpp"

using namespace orvane;

TEST(KeepAwake, HoldsShareOneActivity) {
  int begun = 0, ended = 0;
  power::Holds holds({[&]() -> std::optional<int> { return ++begun; }, [&](int) { ++ended; }});
  {
    power::Awake a(holds);
    {
      power::Awake b(holds);
      EXPECT_EQ(holds.count(), 2u);
    }
    EXPECT_TRUE(holds.active());
    EXPECT_EQ(ended, 0);
  }
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(holds.count(), 0u);
  EXPECT_FALSE(holds.active());
}

TEST(KeepAwake, FailedBeginStillBalancesAndRetries) {
  int attempts = 0, ended = 0;
  power::Holds holds({[&]() -> std::optional<int> {
                        if (++attempts == 1) return std::nullopt;
                        return 7;
                      },
                      [&](int token) { ended += token; }});
  power::Awake first(holds);
  EXPECT_FALSE(holds.active());
  {
    power::Awake second(holds);
    EXPECT_TRUE(holds.active());
  }
  // The first hold still counts although its begin failed, so the activity outlives the second.
  EXPECT_EQ(ended, 0);
  holds.release();  // an extra release never goes below zero
  EXPECT_EQ(holds.count(), 0u);
  // The sum is 7 when the end ran once with the token that begin returned.
  EXPECT_EQ(ended, 7);
}

TEST(KeepAwake, ProcessHoldWithoutSystemBusDoesNothingHarmful) {
  // On machines without a system bus the hold is a plain count.
  { power::Awake hold; }
  EXPECT_EQ(power::process_holds().count(), 0u);
}
