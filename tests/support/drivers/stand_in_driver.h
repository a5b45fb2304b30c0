// Stand-ins for the control libraries of the two filter drivers. They have no kernel side: a stream finds
// the process's socket that holds its port and receives from that. The older one assembles images, but
// requests no resends.
//
// Link `stand_in_drivers` for this header. Link `stand_in_binding` too, into the test program or into a
// producer made with kelcam2_producer: its isDriverBound() asks the stand-in that is loaded.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/shared_library.h"
#include "support/drivers/stand_in_control.h"

namespace kelcam2::test {

enum class DriverKind { Performance, Older };

// Puts the library into the folder under the name of the real one, and returns that name.
const char* copyStandInDriver(DriverKind kind, const std::filesystem::path& folder);

// Copies the library into the folder and keeps it loaded, so that whoever loads it from there shares its
// state with the test. At first the driver is installed, bound and free of faults.
class StandInDriver {
public:
    StandInDriver(DriverKind kind, const std::filesystem::path& folder);

    // Also while a stream runs: driver.change([](DriverBehaviour& b) { b.failOpen = true; });
    void change(const std::function<void(DriverBehaviour&)>& edit);

    // Oldest first.
    std::vector<DriverCall> calls() const;
    std::vector<DriverCall> calls(DriverFunction function) const;

private:
    platform::SharedLibrary library_;
    void (*getBehaviour_)(DriverBehaviour*) = nullptr;
    void (*setBehaviour_)(const DriverBehaviour*) = nullptr;
    bool (*getCall_)(std::size_t index, DriverCall*) = nullptr;
};

} // namespace kelcam2::test
