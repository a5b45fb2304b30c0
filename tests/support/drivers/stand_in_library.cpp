#include "support/drivers/stand_in_library.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace kelcam2::test {
namespace {

// Guards the two below.
std::mutex mutex;
DriverBehaviour currentBehaviour{.version = kInitialVersion};
std::vector<DriverCall> calls;

} // namespace

DriverBehaviour behaviour() {
    const std::lock_guard lock(mutex);
    return currentBehaviour;
}

void logCall(const DriverCall& call) {
    const std::lock_guard lock(mutex);
    calls.push_back(call);
}

STAND_IN_EXPORT void standInGetBehaviour(DriverBehaviour* result) {
    *result = behaviour();
}

STAND_IN_EXPORT void standInSetBehaviour(const DriverBehaviour* wanted) {
    const std::lock_guard lock(mutex);
    currentBehaviour = *wanted;
}

STAND_IN_EXPORT bool standInGetCall(std::size_t index, DriverCall* call) {
    const std::lock_guard lock(mutex);
    if (index >= calls.size()) {
        return false;
    }
    *call = calls[index];
    return true;
}

STAND_IN_EXPORT bool standInIsBound(const char* adapterName) {
    DriverCall call{DriverFunction::IsBound};
    std::string_view(adapterName).copy(reinterpret_cast<char*>(call.data.data()), call.data.size() - 1);
    logCall(call);
    return behaviour().bound;
}

} // namespace kelcam2::test
