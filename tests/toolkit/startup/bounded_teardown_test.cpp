// SPDX-License-Identifier: MIT
#include "platform/toolkit/startup/bounded_teardown.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace platform::detail {
namespace {

using std::chrono::milliseconds;

// Each case runs in a child process of its own: a bound that fires ends it.

TEST(BoundedTeardownTest, AHangingCloseDownEndsWithTheProgramsStatus) {
  EXPECT_EXIT(
      {
        BoundedTeardown teardown(milliseconds(50));
        teardown.Arm(7);
        for (;;) {
          pause();  // a close-down that never returns
        }
      },
      testing::ExitedWithCode(7), "");
}

TEST(BoundedTeardownTest, ACloseDownInTimeGoesOnWithoutWaitingForTheBound) {
  // Were the bound waited out, the hour would run past the test's time limit.
  EXPECT_EXIT(
      {
        {
          BoundedTeardown teardown(std::chrono::hours(1));
          teardown.Arm(7);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(BoundedTeardownTest, UnarmedItNeverEndsTheProgram) {
  EXPECT_EXIT(
      {
        { BoundedTeardown teardown(milliseconds(1)); }
        usleep(100'000);  // well past the bound
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

TEST(BoundedTeardownTest, ArmedTwiceTheFirstStatusStands) {
  EXPECT_EXIT(
      {
        BoundedTeardown teardown(milliseconds(50));
        teardown.Arm(5);
        teardown.Arm(9);
        for (;;) {
          pause();
        }
      },
      testing::ExitedWithCode(5), "");
}

}  // namespace
}  // namespace platform::detail
