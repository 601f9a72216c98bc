/*
 * Drives the main window from the keyboard, through a fixture whose fake camera server logs each
 * call, so the number of "Measure(FakeSpec)" entries tells how many measurements a key caused. One
 * parameterised suite presses each key and then runs that case's own check. Other tests hold a
 * cycle to show that keys of disabled commands are ignored, read the tooltips, and parse the
 * README's Keyboard table to prove that every key listed there fires exactly one window action.
 * startActive must run before any key is sent, because it also empties the server log and the
 * dialog record that the checks count.
 */
#include "shell/StatusPanels.h"
#include "support/CycleHold.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

class Keyboard : public MainFormFixture {
public:
    // Key presses reach the window's shortcuts only while it is the active window, so the test
    // stops here unless activation succeeds.
    void startActive() {
        start();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Connecting at start leaves calls in the log; clearing it makes measures() count only
        // what the key caused.
        server->clearLog();
        // The start asked for a calibration file; only the key's own dialogs count.
        prompts.fileDialogs.clear();
        prompts.acceptPrint = false;
    }
    // True only when the run is off and no cycle is still in flight, since a stopped run can still
    // have a cycle finishing; false if waitUntil gives up first.
    bool runEnds() {
        return waitUntil([this] {
            return !form->session().runActive() && form->session().cyclesInFlight() == 0;
        });
    }
    // Counts exact log entries, so a measurement logged under any other device name would not be
    // counted.
    int measures() {
        auto log = server->log();
        return int(std::count(log.begin(), log.end(), "Measure(FakeSpec)"));
    }
    // The window's command that the key runs; null when no command has it.
    QAction* commandOf(const QKeySequence& key) {
        // QAction::shortcut() is the primary shortcut only; an action bound to the key only as an
        // alternate shortcut is not found.
        for (QAction* action : form->actions())
            if (action->shortcut() == key)
                return action;
        return nullptr;
    }
};

// name is turned into the test's name by the generator at the end of the instantiation, so it may
// hold only letters, digits and underscores.
struct KeyCase {
    const char* name;
    QKeySequence key;
    // Runs after the key was pressed; checks that its command ran.
    std::function<void(Keyboard&, TMainForm&, ScriptedPrompts&)> ran;
};

class EachKey : public Keyboard, public ::testing::WithParamInterface<KeyCase> {};

// The check runs as soon as the key sequence is sent; cases whose command runs asynchronously wait
// inside their own check.
TEST_P(EachKey, RunsItsCommand) {
    startActive();
    QTest::keySequence(form.get(), GetParam().key);
    GetParam().ran(*this, *form, prompts);
}

INSTANTIATE_TEST_SUITE_P(
    ToolBarAndClose, EachKey,
    ::testing::Values(KeyCase{"F5SingleMeasurement", Qt::Key_F5,
                              [](Keyboard& test, TMainForm&, ScriptedPrompts&) {
                                  // Waiting for the run to end first makes the count final: one F5
                                  // gives exactly one measurement.
                                  ASSERT_TRUE(test.runEnds());
                                  EXPECT_EQ(test.measures(), 1);
                              }},
                      KeyCase{"F6ContinuousAndEscStops", Qt::Key_F6,
                              [](Keyboard& test, TMainForm& form, ScriptedPrompts&) {
                                  EXPECT_EQ(statusPanels(form)->text(5), "Running");
                                  // Two measurements show that F6 repeats rather than measuring
                                  // once.
                                  ASSERT_TRUE(waitUntil([&] { return test.measures() >= 2; }));
                                  QTest::keyClick(&form, Qt::Key_Escape);
                                  // Esc updates panel 5 and clears the continuous flag at once,
                                  // but a cycle may still be running, hence the wait that follows.
                                  EXPECT_EQ(statusPanels(form)->text(5), "Stopped");
                                  EXPECT_FALSE(form.session().continuous());
                                  ASSERT_TRUE(test.runEnds());
                              }},
                      KeyCase{"CtrlSSavesTheDisplay", QKeySequence(Qt::CTRL | Qt::Key_S),
                              [](Keyboard&, TMainForm&, ScriptedPrompts& prompts) {
                                  // Exactly one file dialog; the scripted prompts record a save
                                  // dialog with the prefix "save:" and an open dialog with
                                  // "open:".
                                  ASSERT_EQ(prompts.fileDialogs.size(), 1);
                                  EXPECT_TRUE(prompts.fileDialogs[0].startsWith("save:"));
                              }},
                      KeyCase{"CtrlOLoadsADisplay", QKeySequence(Qt::CTRL | Qt::Key_O),
                              [](Keyboard&, TMainForm&, ScriptedPrompts& prompts) {
                                  ASSERT_EQ(prompts.fileDialogs.size(), 1);
                                  EXPECT_TRUE(prompts.fileDialogs[0].startsWith("open:"));
                              }},
                      KeyCase{"CtrlPPrints", QKeySequence(Qt::CTRL | Qt::Key_P),
                              [](Keyboard&, TMainForm&, ScriptedPrompts& prompts) {
                                  EXPECT_EQ(prompts.printDialogs, 1);
                              }},
                      KeyCase{"CtrlQClosesTheWindow", QKeySequence(Qt::CTRL | Qt::Key_Q),
                              [](Keyboard&, TMainForm& form, ScriptedPrompts&) {
                                  // Ctrl+Q hides the window rather than leaving it shown.
                                  EXPECT_FALSE(form.isVisible());
                              }}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(Keyboard, KeyOfADisabledCommandDoesNothing) {
    startActive();
    CycleHold cycle(*server);
    // Holding the next cycle keeps the first F5's measurement in progress, which disables
    // SingleButton; the later F5 and F6 must then do nothing, so after release there is one
    // measurement and no continuous run.
    cycle.holdNext();
    QTest::keyClick(form.get(), Qt::Key_F5);
    ASSERT_TRUE(cycle.held());
    ASSERT_FALSE(toolButton(*form, "SingleButton")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_F5);
    QTest::keyClick(form.get(), Qt::Key_F6);
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(measures(), 1);
    EXPECT_FALSE(form->session().continuous());
}

// The key appears in parentheses at the end of each tooltip; the dark button's tooltip names no
// key.
TEST_F(Keyboard, TooltipsNameTheKeys) {
    start();
    const std::vector<std::pair<QToolButton*, QString>> tips = {
        {toolButton(*form, "SingleButton"), "Single Measurement (F5)"},
        {toolButton(*form, "StartButton"), "Continous Measurement (F6)"},
        {toolButton(*form, "StopButton"), "Stop Measurement (Esc)"},
        {toolButton(*form, "SaveScan"), "Saves the current display data in a file (Ctrl+S)"},
        {toolButton(*form, "LoadScan"), "Fills display from a saved file (Ctrl+O)"},
        {toolButton(*form, "PrintChart"), "Prints the current display (Ctrl+P)"},
        {toolButton(*form, "DarkButon"), "Sets the dark backgrond level"}};
    for (const auto& [button, tip] : tips)
        EXPECT_EQ(button->toolTip(), tip);
}

// The keys the README promises, read from its Keyboard table.
std::vector<std::pair<QString, QString>> documentedKeys() {
    // HALVANE_SOURCE_DIR is a string literal joined to the file name at compile time.
    QFile readme(QStringLiteral(HALVANE_SOURCE_DIR "/README.md"));
    // An empty result for a missing file or section makes the test fail its size check instead of
    // passing with nothing to try.
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    // The leading newline makes the heading match only at the start of a line; the section runs to
    // the next "## " heading, or to the end of the text when there is none.
    const qsizetype section = text.indexOf("\n## Keyboard\n");
    if (section < 0)
        return {};
    const qsizetype end = text.indexOf("\n## ", section + 1);
    std::vector<std::pair<QString, QString>> keys;
    // Matches a two-cell table row such as "| Ctrl+S | Save display |", capturing "Ctrl+S" and
    // "Save display" without their padding spaces; MultilineOption lets ^ and $ match at each
    // line's start and end.
    static const QRegularExpression row(QStringLiteral("^\\| ([^|]+?) \\| ([^|]+?) \\|$"),
                                        QRegularExpression::MultilineOption);
    auto rows = row.globalMatch(text.mid(section, end < 0 ? -1 : end - section));
    while (rows.hasNext()) {
        auto match = rows.next();
        // Drops the header row, whose first cell is exactly "key", and the separator row of
        // dashes.
        if (match.captured(1) != "key" && !match.captured(1).startsWith("-"))
            keys.emplace_back(match.captured(1), match.captured(2));
    }
    return keys;
}

TEST_F(Keyboard, EveryKeyInTheReadmeRunsACommand) {
    const auto keys = documentedKeys();
    // At least 7 rows, so an empty table or a lost README cannot pass.
    ASSERT_GE(keys.size(), 7u);
    for (const auto& [keyText, command] : keys) {
        SCOPED_TRACE(keyText.toStdString() + ": " + command.toStdString());
        startActive();
        // PortableText is the README's text form, such as "Ctrl+S"; text that does not parse gives
        // an empty sequence, which fails the next assertion.
        const QKeySequence key = QKeySequence::fromString(keyText, QKeySequence::PortableText);
        ASSERT_FALSE(key.isEmpty());
        QAction* action = commandOf(key);
        ASSERT_NE(action, nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        QTest::keySequence(form.get(), key);
        EXPECT_EQ(triggered.count(), 1);
        // Stop ends any run F5 or F6 began, and resetting the form destroys the window so the next
        // pass starts from a new one.
        toolButton(*form, "StopButton")->click();
        ASSERT_TRUE(runEnds());
        form.reset();
    }
}
