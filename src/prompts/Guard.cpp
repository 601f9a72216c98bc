/*
 * Turns failures into message boxes through IPrompts. guarded runs a handler and catches whatever
 * it throws. It converts the exception with errorOf and passes it to showFailure, which picks the
 * caption, icon and any stderr line by the error's kind.
 */
#include "prompts/Guard.h"

#include <cstdio>
#include <exception>

void showError(IPrompts& prompts, const QString& text) {
    prompts.message(text, ApplicationTitle, PromptIcon::Error, PromptButtons::Ok);
}

void showFailure(IPrompts& prompts, const Error& error) {
    switch (error.kind()) {
    case ErrorKind::NoDevice:
    case ErrorKind::NoWhiteReference:
        prompts.message(error.text(), "Init", PromptIcon::Error, PromptButtons::Ok);
        return;
    case ErrorKind::ServerNotStarted:
        // section('\n', 1) keeps everything after the text's first line, so stderr gets the detail
        // without the heading line.
        std::fprintf(stderr, "%s: could not start camera server: %s\n",
                     qPrintable(ApplicationTitle), qPrintable(error.text().section('\n', 1)));
        prompts.message(error.text(), ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
        return;
    default:
        showError(prompts, error.text());
    }
}

bool guarded(IPrompts& prompts, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        showFailure(prompts, errorOf(std::current_exception()));
    }
    return false;
}
