#include "acquire/ProgressLine.h"

#include <gtest/gtest.h>

TEST(ProgressLine, FillsItsBarByTheMeasurementsDoneAndTheOneInFlight) {
    EXPECT_EQ(ProgressLine(0, 4, 0.0, 8), "[........] 0/4");
    EXPECT_EQ(ProgressLine(1, 4, 0.5, 8), "[###.....] 1/4");
    EXPECT_EQ(ProgressLine(4, 4, 0.0, 8), "[########] 4/4");
    // A measurement that overruns its expected time fills no more than its own share.
    EXPECT_EQ(ProgressLine(1, 2, 7.0, 8), "[########] 1/2");
    EXPECT_EQ(ProgressLine(0, 1, -1.0, 8), "[........] 0/1");
}

TEST(ProgressLine, RunWithoutCountShowsTheNumberDone) {
    EXPECT_EQ(ProgressLine(12, 0, 0.3), "12 measurements");
}
