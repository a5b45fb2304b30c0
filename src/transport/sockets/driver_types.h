// What the control libraries of the two filter drivers have in common.
#pragma once

#include <array>
#include <cstdint>

namespace kelcam2 {

// The most significant number first.
using DriverVersion = std::array<std::uint32_t, 4>;

// A driver's handle of an open stream; null for none.
using DriverStream = void*;

} // namespace kelcam2
