// The inside of a stand-in control library: the behaviour that the test has set, and the log of calls.
#pragma once

#include "support/drivers/stand_in_control.h"

#ifdef _WIN32
#define STAND_IN_EXPORT extern "C" __declspec(dllexport)
#else
#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace kelcam2::test {

// Each library defines it.
extern const std::array<std::uint32_t, 4> kInitialVersion;

DriverBehaviour behaviour();
void logCall(const DriverCall& call);

} // namespace kelcam2::test
