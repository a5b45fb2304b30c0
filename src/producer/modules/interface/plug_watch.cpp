/*
 * Starts and stops the periodic watcher and the optional DHCP sniffer as a pair, and passes
 * settings to them while they exist. One mutex covers every use of the two pointers, so a setting
 * can't reach a watcher that stop() is destroying.
 */
#include "producer/modules/interface/plug_watch.h"

namespace kelcam2 {

bool PlugWatch::start() {
    const std::lock_guard lock(mutex_);
    // Both watchers stay local until nothing can fail any more, so a refusal or an exception
    // destroys them and leaves the members unchanged.
    auto periodic = std::make_unique<PnPInterface>(devices_, adapter_);
    if (!add_pnp_interface_to_list(*periodic)) {
        return false;
    }
    if (deviceAtPowerOn_) {
        auto sniffer = std::make_unique<SnifferThread>(devices_, adapter_);
        // Without the DHCP port the periodic watcher still finds every camera, only later.
        add_sniffer_thread_to_list(*sniffer);
        // Kept even if it could not be added, so that setDeviceAtPowerOn(true) can try again.
        sniffer_ = std::move(sniffer);
    }
    periodic_ = std::move(periodic);
    return true;
}

void PlugWatch::stop() {
    const std::lock_guard lock(mutex_);
    periodic_.reset();
    sniffer_.reset();
}

std::uint32_t PlugWatch::getWaitTime() const {
    const std::lock_guard lock(mutex_);
    return periodic_ ? periodic_->getWaitTime() : 0;
}

void PlugWatch::setWaitTime(std::uint32_t ms) {
    const std::lock_guard lock(mutex_);
    if (periodic_) {
        periodic_->setWaitTime(ms);
    }
}

bool PlugWatch::getDeviceAdd() const {
    const std::lock_guard lock(mutex_);
    return periodic_ && periodic_->getDeviceAdd() != 0;
}

void PlugWatch::setDeviceAdd(std::uint8_t flag) {
    const std::lock_guard lock(mutex_);
    if (periodic_) {
        periodic_->setDeviceAdd(flag);
    }
}

void PlugWatch::setDeviceAtPowerOn(bool on) {
    const std::lock_guard lock(mutex_);
    // Stored without a sniffer too, since the next start() reads it.
    deviceAtPowerOn_ = on;
    if (sniffer_ && on) {
        add_sniffer_thread_to_list(*sniffer_);
    } else if (sniffer_) {
        remove_sniffer_thread_from_list(*sniffer_);
    }
}

} // namespace kelcam2
