#include "shell/QtPrompts.h"

#include "support/QtApp.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct FilterCase {
    const char* filter;
    const char* suffix;
};

class SuffixOfNameFilter : public testing::TestWithParam<FilterCase> {};

// A name typed without a suffix is written in the format of the filter the user chose.
TEST_P(SuffixOfNameFilter, IsTheFiltersFirstPatternOrTheFallback) {
    EXPECT_EQ(suffixOfNameFilter(GetParam().filter, "csv"), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SuffixOfNameFilter,
    testing::Values(FilterCase{"JCAMP-DX spectrum (*.jdx *.dx *.jcamp)", "jdx"},
                    FilterCase{"CSV table (*.csv)", "csv"}, FilterCase{"SVG image (*.svg)", "svg"},
                    FilterCase{"Data Files [*.txt] (*.txt)", "txt"},
                    FilterCase{"All files (*)", "csv"}, FilterCase{"", "csv"}));

// Runs `answer` on the number box once it is shown, then asks.
std::optional<double> askNumber(const NumberQuestion& question,
                                const std::function<void(QDialog&, QDoubleSpinBox&)>& answer) {
    qtApp();
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        auto* spin = box->findChild<QDoubleSpinBox*>("NumberSpinBox");
        ASSERT_TRUE(spin);
        answer(*box, *spin);
    });
    QtPrompts prompts;
    return prompts.number(question);
}

NumberQuestion stepQuestion() {
    NumberQuestion question;
    question.text = "Write the values at every multiple of this step:";
    question.caption = "Export JCAMP-DX";
    question.value = 0.2;
    question.maximum = 100;
    question.decimals = 3;
    question.increment = 0.1;
    question.suffix = " nm";
    question.minimumText = "none";
    return question;
}

// The box shows the question over a spin box from its minimum, named by minimumText, to its
// maximum; OK gives the number shown.
TEST(QtPromptsNumber, ShowsTheQuestionAndGivesTheNumberAccepted) {
    const auto answer = askNumber(stepQuestion(), [](QDialog& box, QDoubleSpinBox& spin) {
        EXPECT_EQ(box.windowTitle(), "Export JCAMP-DX");
        EXPECT_EQ(box.findChild<QLabel*>()->text(), stepQuestion().text);
        EXPECT_EQ(spin.value(), 0.2);
        EXPECT_EQ(spin.text(), spin.locale().toString(0.2, 'f', 3) + " nm");
        spin.setValue(0);
        EXPECT_EQ(spin.text(), "none");
        spin.stepUp();
        EXPECT_EQ(spin.value(), 0.1);
        spin.setValue(0.5);
        box.accept();
    });
    EXPECT_EQ(answer, 0.5);
}

TEST(QtPromptsNumber, CancelGivesNothing) {
    EXPECT_FALSE(askNumber(stepQuestion(), [](QDialog& box, QDoubleSpinBox&) { box.reject(); }));
}

} // namespace
