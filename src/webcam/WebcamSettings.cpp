#include "webcam/WebcamSettings.h"

#include <charconv>
#include <cstdlib>

namespace {

std::optional<int> rowNumber(std::string_view digits) {
    // An unsigned number takes neither sign nor blank.
    unsigned value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || stop != end || value > MaxRowNumber)
        return std::nullopt;
    return int(value);
}

std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string_view(value);
}

} // namespace

std::optional<RowBand> parseRowBand(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto first = rowNumber(text.substr(0, dash));
    const auto last = rowNumber(text.substr(dash + 1));
    if (!first || !last || *first > *last)
        return std::nullopt;
    return RowBand{*first, *last};
}

WebcamSettings WebcamSettings::fromEnvironment() {
    WebcamSettings settings;
    if (auto text = variable(SourceVariable))
        settings.source = *text;
    if (auto text = variable(RowsVariable)) {
        settings.rows = parseRowBand(*text);
        if (!settings.rows)
            settings.error = std::string(RowsVariable) + ": '" + std::string(*text) +
                             "' is not FIRST-LAST, two row numbers from 0 (the top row) to " +
                             std::to_string(MaxRowNumber) + " with FIRST not above LAST";
    }
    return settings;
}
