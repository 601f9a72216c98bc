#include "acquire/AcquireProgram.h"

#include "files/CalibrationFile.h"
#include "processing/WavelengthCalibration.h"
#include "support/KnownScans.h"

#include <charconv>
#include <cmath>

namespace {

// halvane-acquire on a camera whose scans hold known counts: its values are the exact mean of
// the scans, less the dark with its sign.
class AcquireExactValues : public AcquireProgram {
protected:
    Finished acquireKnown(const QStringList& arguments) {
        return acquire(arguments, {"HALVANE_CAMERA_SERVER=" HALVANE_BIN_DIR
                                   "/../tests/known-scans-module.so"});
    }

    // A reference file as an earlier version wrote it: no settings, so none are checked.
    void writeReference(const QString& path, const std::vector<double>& values) {
        QByteArray text = "# Halvane reference\n";
        for (double value : values)
            text += QByteArray::number(value, 'g', 17) + '\n';
        writeFile(path, text);
    }

    static std::vector<QByteArray> column(const QByteArray& csv) {
        std::vector<QByteArray> fields;
        for (const auto& row : csvRows(csv, Header))
            fields.push_back(row.value(2));
        return fields;
    }
};

TEST_F(AcquireExactValues, ValueIsTheExactMeanOfTheScans) {
    const Finished run = acquireKnown({"--averaging", "4"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const std::vector<double> values = csvValues(run.out);
    ASSERT_EQ(values.size(), std::size_t(KnownScans::Pixels));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], KnownScans::mean(4, i)) << "element " << i;
}

// Element 0 lies 2 counts below the dark level, the others 50 above it, against a white of 100.
TEST_F(AcquireExactValues, SampleBelowTheDarkKeepsItsSignAndHasNoAbsorbance) {
    std::vector<double> dark, white(KnownScans::Pixels, 100);
    for (std::size_t i = 0; i < std::size_t(KnownScans::Pixels); ++i)
        dark.push_back(KnownScans::mean(4, i) + (i == 0 ? 2 : -50));
    writeReference(file("dark.ref"), dark);
    writeReference(file("white.ref"), white);
    const QStringList references{"--averaging", "4", "--dark", file("dark.ref")};

    const Finished counts = acquireKnown(references);
    ASSERT_EQ(counts.status, 0) << counts.err.toStdString();
    EXPECT_EQ(csvValues(counts.out)[0], -2);
    EXPECT_EQ(csvValues(counts.out)[1], 50);

    const Finished percent = acquireKnown(references + QStringList{"--white", file("white.ref")});
    ASSERT_EQ(percent.status, 0) << percent.err.toStdString();
    EXPECT_EQ(csvValues(percent.out)[0], -2);
    EXPECT_EQ(csvValues(percent.out)[1], 50);

    const Finished absorbance =
        acquireKnown(references + QStringList{"--white", file("white.ref"), "--absorbance"});
    ASSERT_EQ(absorbance.status, 0) << absorbance.err.toStdString();
    const std::vector<QByteArray> fields = column(absorbance.out);
    EXPECT_EQ(fields[0], QByteArray()) << "no light, no absorbance: a gap";
    EXPECT_DOUBLE_EQ(fields[1].toDouble(), -std::log10(0.5));
}

// The README's own example took a dark at 20 ms and subtracted it from a 1 ms measurement.
TEST_F(AcquireExactValues, ReferenceOfOtherSettingsIsRefusedWithBoth) {
    const Finished saved =
        acquire({"--integration", "20", "--averaging", "2", "--save-dark", file("dark.ref")});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    const QString taken = "Halvane Simulator, halves, 2048 elements, 20 ms";
    const struct {
        QStringList arguments;
        QString refusal;
    } cases[] = {
        {{"--integration", "20", "--averaging", "8"}, {}},
        {{"--integration", "1"},
         "The dark reference \"%1\" was taken with " + taken +
             "; this measurement is with Halvane Simulator, halves, 2048 elements, 1 ms."},
        {{"--integration", "20", "--thermal"},
         "The dark reference \"%1\" was taken with " + taken +
             "; this measurement is with Halvane Simulator, single, 2048 elements, 20 ms."},
    };
    for (const auto& c : cases) {
        const Finished run = acquire(c.arguments + QStringList{"--dark", file("dark.ref")});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            continue;
        }
        EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, "halvane-acquire: " + c.refusal.arg(file("dark.ref")) + "\n");
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// A white reference without light (the dark level again) would give percent of noise, up to
// the floor's 10^4 per count.
TEST_F(AcquireExactValues, WhiteWithoutLightIsRefused) {
    ASSERT_EQ(acquireKnown({"--averaging", "4", "--save-dark", file("dark.ref")}).status, 0);
    ASSERT_EQ(acquireKnown({"--averaging", "4", "--dark", file("dark.ref"), "--save-white",
                            file("white.ref")})
                  .status,
              0);
    const Finished run = acquireKnown(
        {"--averaging", "4", "--dark", file("dark.ref"), "--white", file("white.ref")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "halvane-acquire: The white reference \"" + file("white.ref") +
                           "\" holds no light above the noise (its highest value is 0.01 counts, "
                           "the noise about 0 counts); it cannot give percent.\n");
    EXPECT_TRUE(run.out.isEmpty());
}

// Channel 1's wavelengths were rounded to 0.01 nm, channel 2's written in full: both are now the
// calibration's own, in the shortest text that reads back as the same double.
TEST_F(AcquireExactValues, WavelengthsOfBothChannelsAreTheCubicsInShortestForm) {
    const QString calibration = HALVANE_BIN_DIR "/calibration-halves.ini";
    CalibrationCoefficients coefficients;
    ASSERT_EQ(readCalibrationFile(calibration, QChar('.'), coefficients),
              CalibrationReadOutcome::Read);
    const Finished run = acquire({"--calibration", calibration});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const std::vector<double> expected[] = {ChannelWavelengths(coefficients.ch1, 1024),
                                            ChannelWavelengths(coefficients.ch2, 1024)};
    const auto rows = csvRows(run.out, Header);
    ASSERT_EQ(rows.size(), 2048u);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double wavelength = expected[row / 1024][row % 1024];
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, wavelength).ptr;
        ASSERT_EQ(rows[row].value(1), QByteArray(text, end - text)) << "row " << row;
    }
}

} // namespace
