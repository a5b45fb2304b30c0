#include "platform/lifetime.h"

#include <atomic>

namespace kelcam2::platform {
namespace {

std::atomic<bool> unloading{false};

} // namespace

void beginUnload() {
    unloading = true;
}

bool isUnloading() {
    return unloading;
}

} // namespace kelcam2::platform
