/*
 * Answers the session's prompts without a window. Errors are printed and kept, a question gets No
 * or Ok, and no file or print dialog is ever given.
 */
#include "acquire/ConsolePrompts.h"

#include <cstdio>

PromptAnswer ConsolePrompts::message(const QString& text, const QString&, PromptIcon icon,
                                     PromptButtons buttons) {
    // Messages with any other icon are neither printed nor kept.
    if (icon == PromptIcon::Error) {
        errors_ << text;
        // A message of several lines stays one line of the program's output.
        QString line = text;
        line.replace('\n', QStringLiteral(": "));
        std::fprintf(stderr, "halvane-acquire: %s\n", line.toLocal8Bit().constData());
    }
    // A yes/no question is refused; anything else is simply acknowledged.
    return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
}

std::optional<QString> ConsolePrompts::openFile(const QString&, const QString&) {
    return std::nullopt;
}

std::optional<QString> ConsolePrompts::saveFile(const QString&, const QString&) {
    return std::nullopt;
}

bool ConsolePrompts::printDialog(QPrinter&) {
    return false;
}
