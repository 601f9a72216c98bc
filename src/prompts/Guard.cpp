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
    } catch (const Error& error) {
        showFailure(prompts, error);
    } catch (const std::bad_alloc&) {
        showError(prompts, QStringLiteral("Out of memory."));
    } catch (const std::exception& error) {
        showError(prompts, QString::fromUtf8(error.what()));
    } catch (...) {
        showError(prompts, QStringLiteral("Unknown error."));
    }
    return false;
}
