#include "acquire/AcquireProgram.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// The README's commands that keep and use dark and white references, run in its order as a user
// types them, in a folder holding the calibration file they name, with no Halvane variable.
TEST_F(AcquireProgram, ReadmesReferenceRecipesRunAsTyped) {
    const QByteArray readme = contentOf(HALVANE_SOURCE_DIR "/README.md");
    const QRegularExpression command("`halvane-acquire ([^`]*(dark|white)\\.ref[^`]*)`");
    QStringList recipes;
    for (auto match = command.globalMatch(QString::fromUtf8(readme)); match.hasNext();)
        recipes << match.next().captured(1);
    ASSERT_GE(recipes.size(), 4) << "keep a dark, keep a white, use both, absorbance";
    ASSERT_TRUE(
        QFile::copy(HALVANE_BIN_DIR "/calibration-halves.ini", file("calibration-halves.ini")));

    for (const QString& recipe : recipes) {
        QProcess program;
        program.setProcessEnvironment(environment({"HALVANE_CAMERA_SERVER=", "HALVANE_SIM_SEED="}));
        program.setWorkingDirectory(folder.path());
        program.start(HALVANE_BIN_DIR "/halvane-acquire", recipe.split(' ', Qt::SkipEmptyParts));
        ASSERT_TRUE(program.waitForFinished(120000)) << recipe.toStdString();
        EXPECT_EQ(program.exitCode(), 0)
            << recipe.toStdString() << ": " << program.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(contentOf(file("sample.jdx")).contains("##YUNITS=ABSORBANCE"));
    EXPECT_TRUE(contentOf(file("series.csv")).startsWith(NumberedHeader + '\n'));
}

} // namespace
