#pragma once

#include <cstdint>

// The SetMode codes the program sends: the trigger modes of the setup dialog, and the thermal
// detector's gain and run codes.
namespace ModeCode {
inline constexpr std::int32_t InternalTrigger = 1;
inline constexpr std::int32_t ExternalTrigger = 3;
inline constexpr std::int32_t MultipleExternalTrigger = 4;
inline constexpr std::int32_t HighGain = 64;
inline constexpr std::int32_t NormalGain = 65;
inline constexpr std::int32_t RunEnd = 160;
inline constexpr std::int32_t RunStart = 162;
} // namespace ModeCode
