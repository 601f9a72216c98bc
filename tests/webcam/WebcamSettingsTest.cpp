#include "webcam/WebcamSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ParseRowBand, TakesTwoRowNumbersFirstNotAboveLast) {
    const struct {
        const char* text;
        RowBand band;
    } good[] = {{"0-0", {0, 0}},
                {"14-21", {14, 21}},
                {"7-7", {7, 7}},
                {"0-65535", {0, 65535}},
                {"007-010", {7, 10}}};
    for (const auto& c : good)
        EXPECT_EQ(parseRowBand(c.text), c.band) << c.text;
}

TEST(ParseRowBand, RefusesEverythingElse) {
    for (const char* text :
         {"", "14", "-", "21-14", "-1-5", "1--2", "1-2-3", " 1-2", "1-2 ", "+1-2", "1-+2", "a-b",
          "0x1-2", "1.5-2", "1-65536", "4294967296-1", "1–2"})
        EXPECT_FALSE(parseRowBand(text)) << "'" << text << "'";
}

class WebcamVariables : public testing::Test {
protected:
    void SetUp() override {
        unsetenv(SourceVariable);
        unsetenv(RowsVariable);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(WebcamVariables, UnsetOrEmptyKeepTheDefaults) {
    const WebcamSettings unset = WebcamSettings::fromEnvironment();
    setenv(SourceVariable, "", 1);
    setenv(RowsVariable, "", 1);
    for (const WebcamSettings& settings : {unset, WebcamSettings::fromEnvironment()}) {
        EXPECT_EQ(settings.source, "");
        EXPECT_FALSE(settings.rows);
        EXPECT_EQ(settings.error, "");
    }
}

TEST_F(WebcamVariables, ReadsTheSourceAndTheRows) {
    setenv(SourceVariable, "videotestsrc ! video/x-raw,width=64,height=48", 1);
    setenv(RowsVariable, "10-19", 1);
    const WebcamSettings settings = WebcamSettings::fromEnvironment();
    EXPECT_EQ(settings.source, "videotestsrc ! video/x-raw,width=64,height=48");
    EXPECT_EQ(settings.rows, (RowBand{10, 19}));
    EXPECT_EQ(settings.error, "");
}

TEST_F(WebcamVariables, BadRowsAreRefusedNamingTheVariableAndTheValue) {
    setenv(RowsVariable, "19-10", 1);
    const WebcamSettings settings = WebcamSettings::fromEnvironment();
    EXPECT_EQ(settings.error, "HALVANE_WEBCAM_ROWS: '19-10' is not FIRST-LAST, two row numbers "
                              "from 0 (the top row) to 65535 with FIRST not above LAST");
}

} // namespace
