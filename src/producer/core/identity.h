// The names under which the library presents itself.
#pragma once

#include <cstdint>

namespace kelcam2 {

inline constexpr const char* kVendor = "Kelmor";
inline constexpr const char* kVersion = "2.9.18805.18905";

// "GEV" in the type enumerations of the module descriptions.
inline constexpr std::uint64_t kGevTypeCode = 2;

} // namespace kelcam2
