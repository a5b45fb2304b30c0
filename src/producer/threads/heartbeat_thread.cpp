#include "producer/threads/heartbeat_thread.h"

#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

constexpr std::uint32_t kShortestTimeoutMs = 500;
constexpr std::uint32_t kBeatsPerTimeout = 3;

} // namespace

void CHeartBeatThread::setTimeout(std::uint32_t ms) {
    if (ms >= kShortestTimeoutMs) {
        intervalMs_ = ms / kBeatsPerTimeout;
        wake();
        start();
    }
}

void CHeartBeatThread::run() {
    while (!stopRequested()) {
        if (wait(std::chrono::milliseconds(intervalMs_)) == WaitResult::TimedOut && enabled_) {
            if (const auto client = owner_.getEvisionDevice()) {
                // One that is not sent is as good as one that is lost: the camera's time-out spans several.
                (void)client->sendHeartbeat();
            }
        }
    }
}

} // namespace kelcam2
