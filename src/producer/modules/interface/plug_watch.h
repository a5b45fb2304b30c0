// The two watchers that feed an interface's plug-and-play event while it is registered, and the settings
// that the interface's port offers for them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "producer/threads/pnp_interface.h"
#include "producer/threads/sniffer_thread.h"

namespace kelcam2 {

class PlugWatch {
public:
    PlugWatch(WatchedInterface& devices, std::shared_ptr<NetworkAdapter> adapter)
        : devices_(devices), adapter_(std::move(adapter)) {}

    // When it throws or returns false, nothing watches: false when the periodic watcher got no thread.
    bool start();
    // Waits for a running check.
    void stop();

    // These belong to the periodic watcher: without one they read 0, and a write is lost.
    std::uint32_t getWaitTime() const;
    void setWaitTime(std::uint32_t ms);
    bool getDeviceAdd() const;
    void setDeviceAdd(std::uint8_t flag);

    // Whether DHCP requests are watched. Only a watch that was started with it on can be switched.
    bool getDeviceAtPowerOn() const { return deviceAtPowerOn_; }
    void setDeviceAtPowerOn(bool on);

private:
    WatchedInterface& devices_;
    const std::shared_ptr<NetworkAdapter> adapter_;
    std::atomic<bool> deviceAtPowerOn_{true};

    mutable std::mutex mutex_; // guards the two pointers; comes before the locks of the watch threads
    std::unique_ptr<SnifferThread> sniffer_;
    std::unique_ptr<PnPInterface> periodic_;
};

} // namespace kelcam2
