/*
 * Implements the prompts interface with modal Qt dialogs. Each dialog is parented to owner(),
 * which prefers the active modal widget, then the active visible window, then a visible
 * stay-on-top dialog, and finally parent_. keepOverOwner copies the stay-on-top flag onto the new
 * box. A cancelled file or number dialog returns nullopt, and number() builds its spin box from
 * NumberQuestion.
 */
#include "shell/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    // PromptIcon::None maps to NoIcon.
    return QMessageBox::NoIcon;
}

// Over a window kept on top, the box is kept on top as well.
void keepOverOwner(QWidget& box) {
    // The flag is tested on the owner's top-level window, not on the owner widget itself.
    if (const QWidget* owner = box.parentWidget();
        owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

// A box under a window that stays on top would be hidden, yet hold the input: it belongs to the
// dialog the user works in, or to a dialog kept on top, before the main window.
QWidget* QtPrompts::owner() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Dialog &&
            top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return top;
    return parent_;
}

PromptAnswer QtPrompts::message(const QString& text, const QString& caption, PromptIcon icon,
                                PromptButtons buttons) {
    QMessageBox box(boxIcon(icon), caption, text,
                    buttons == PromptButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                    : QMessageBox::Ok,
                    owner());
    keepOverOwner(box);
    int answer = box.exec();
    // An Ok prompt always answers Ok; for a Yes/No prompt, any result other than Yes counts as No.
    if (buttons == PromptButtons::Ok)
        return PromptAnswer::Ok;
    return answer == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}

std::optional<QString> QtPrompts::openFile(const QString& filter, const QString& directory) {
    QString name = QFileDialog::getOpenFileName(owner(), QString(), directory, filter);
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtPrompts::saveFile(const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(owner(), QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without a suffix gets the chosen filter's, so it is written in that format.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultSuffix](const QString& chosen) {
                         dialog.setDefaultSuffix(suffixOfNameFilter(chosen, defaultSuffix));
                     });
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Gives the first selected file; a rejected dialog or an empty selection gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool QtPrompts::printDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, owner());
    return dialog.exec() == QDialog::Accepted;
}

std::optional<double> QtPrompts::number(const NumberQuestion& question) {
    QDialog box(owner());
    keepOverOwner(box);
    box.setObjectName("NumberBox");
    box.setWindowTitle(question.caption);
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(question.text, &box);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* spin = new QDoubleSpinBox(&box);
    spin->setObjectName("NumberSpinBox");
    spin->setDecimals(question.decimals);
    // The range is set before the value, so the value is clamped into it; minimumText replaces the
    // number whenever the value equals the minimum, for example "none" at 0.
    spin->setRange(question.minimum, question.maximum);
    spin->setSingleStep(question.increment);
    spin->setSuffix(question.suffix);
    spin->setSpecialValueText(question.minimumText);
    spin->setValue(question.value);
    // The buddy lets the label's shortcut move focus to the spin box.
    text->setBuddy(spin);
    layout->addWidget(spin);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    spin->setFocus();
    // The current value is selected so that typing replaces it.
    spin->selectAll();
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return spin->value();
}

QString suffixOfNameFilter(const QString& nameFilter, const QString& fallback) {
    // Captures the first "(*." suffix in the filter. For example, "JCAMP-DX spectrum (*.jdx *.dx
    // *.jcamp)" gives "jdx", and "SVG image (*.svg)" gives "svg". A filter without that pattern
    // gives the fallback.
    static const QRegularExpression firstPattern(QStringLiteral(R"(\(\*\.(\w+))"));
    const QRegularExpressionMatch match = firstPattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : fallback;
}
