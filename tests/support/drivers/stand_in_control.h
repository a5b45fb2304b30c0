// What passes between a test and a stand-in control library. Plain data, because on Windows each side has
// a C++ runtime of its own.
#pragma once

#include <array>
#include <cstdint>

namespace kelcam2::test {

struct DriverBehaviour {
    bool installed = true;
    bool bound = true; // to every adapter
    // All zero: the driver does not tell. At first 3.1.0.5 for the performance driver, else 2.3.0.0.
    std::array<std::uint32_t, 4> version{};
    // The performance driver fails after it has written a handle, the older one writes none.
    bool failOpen = false;

    // The older driver only.
    int refusedBuffer = -1;            // which of a stream's announcements is refused, counted from 0
    std::uint32_t extraFilledSize = 0; // these four are added to what it reports of each image
    std::uint32_t missingPackets = 0;
    std::uint32_t imageStatus = 0;
    std::uint32_t resendRequests = 0; // also reported as resent packets
};

// The calls that are logged, with their arguments exactly as the library received them.
enum class DriverFunction {
    OpenStream,  // performance driver: camera, port, payload bytes, buffer count; older driver: data
    CloseStream, //
    PutBuffer,   // memory, size
    FreeBuffer,  // memory
    GetImage,    // count; only those before a stream's first FreeBuffer
    IsBound,     // data: the adapter name, terminated
};

struct DriverCall {
    DriverFunction function{};
    std::array<std::uint64_t, 4> arguments{};
    std::array<std::uint8_t, 108> data{};
};

} // namespace kelcam2::test
