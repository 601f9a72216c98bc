#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The trigger modes of the settings record by the names the command line, the files and the
// Python module give them.
struct TriggerModeName {
    std::string_view name;
    std::int32_t mode;
};
inline constexpr TriggerModeName TriggerModeNames[] = {
    {"internal", 1}, {"external", 3}, {"multiple", 4}};

// Empty for a mode that has no name (0: not known).
constexpr std::string_view triggerModeName(std::int32_t mode) {
    for (const auto& known : TriggerModeNames)
        if (known.mode == mode)
            return known.name;
    return {};
}

constexpr std::optional<std::int32_t> triggerModeOf(std::string_view name) {
    for (const auto& known : TriggerModeNames)
        if (known.name == name)
            return known.mode;
    return std::nullopt;
}
