#include "acquire/AcquireOptions.h"

#include <gtest/gtest.h>

namespace {

// --lamp names the lamp a calibration finds the lines of; without it, the pen lamp's.
TEST(LampOption, NamesTheLampOfACalibration) {
    const std::vector<std::pair<QStringList, LampKind>> cases{
        {{"--calibrate", "c.ini"}, LampKind::MercuryArgon},
        {{"--calibrate", "c.ini", "--lamp", "hg-ar"}, LampKind::MercuryArgon},
        {{"--calibrate", "c.ini", "--lamp", "fluorescent"}, LampKind::Fluorescent},
        {{"--calibrate", "c.ini", "--lamp=neon", "--from", "neon.txt"}, LampKind::Neon},
    };
    for (const auto& [arguments, lamp] : cases) {
        const AcquireRequest request =
            readAcquireCommandLine(QStringList{"halvane-acquire"} + arguments);
        EXPECT_EQ(request.outcome, AcquireRequest::Outcome::Run) << request.text.toStdString();
        EXPECT_EQ(request.action, AcquireRequest::Action::Calibrate);
        EXPECT_EQ(request.lamp, lamp) << arguments.join(' ').toStdString();
    }
}

TEST(LampOption, HelpNamesTheLamps) {
    const AcquireRequest help = readAcquireCommandLine({"halvane-acquire", "--help"});
    EXPECT_TRUE(help.text.contains("--lamp <kind>"));
    for (const char* lamp : {"hg-ar", "fluorescent", "neon"})
        EXPECT_TRUE(help.text.contains(lamp)) << lamp;
}

} // namespace
