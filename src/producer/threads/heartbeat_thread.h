// Keeps a camera's control privilege alive. Any host thread may start, stop and steer it.
#pragma once

#include <atomic>
#include <cstdint>

#include "producer/threads/client_source.h"
#include "producer/threads/worker_thread.h"

namespace kelcam2 {

class CHeartBeatThread final : public CProducerWorkerThread {
public:
    explicit CHeartBeatThread(const ClientSource& owner) : owner_(owner) {}
    ~CHeartBeatThread() override { stop(); }

    // While it is disabled the thread keeps its rhythm but sends nothing.
    void enable() { enabled_ = true; }
    void disable() { enabled_ = false; }
    bool isEnabled() const { return enabled_; }

    // Takes the camera's heartbeat time-out and beats three times within it from now on, starting the
    // thread if need be. A time-out below 500 ms changes nothing.
    void setTimeout(std::uint32_t ms);

private:
    void run() override;

    const ClientSource& owner_;
    std::atomic<bool> enabled_{true};
    std::atomic<std::uint32_t> intervalMs_{200};
};

} // namespace kelcam2
