/*
 * Keeps the parameters of an action command behind port registers and sends the command when its
 * register is written. The consumer fills the two address lists and the numbers first, in any
 * order; send() then copies both lists, reads the numbers and turns the transport's result into a
 * GenTL code. Each list guards its addresses with its own mutex, while its selector is an atomic
 * that the port changes without that lock.
 */
#include "producer/modules/system/action_control.h"

#include <chrono>

#include "transport/network/action_command.h"

namespace kelcam2 {
namespace {

// In nanoseconds, to a resolution of 100.
std::int64_t systemTimeSinceEpoch() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Rounds down, so the result is never ahead of the clock: 1'234'567 ns make 12'345 ticks,
    // which come back as 1'234'500 ns.
    const auto ticks = std::chrono::floor<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return std::chrono::nanoseconds(ticks).count();
}

// An offset that reaches past the end of time stays in the future.
std::int64_t fromNow(std::int64_t offset) {
    const std::int64_t now = systemTimeSinceEpoch();
    // Cutting the offset to what is left before the maximum keeps the sum from overflowing. A
    // negative offset passes unchanged and gives a time in the past.
    return now + std::min(offset, std::numeric_limits<std::int64_t>::max() - now);
}

} // namespace

std::vector<Ipv4> ActionControl::AddressList::addresses() const {
    const std::lock_guard lock(mutex_);
    // Returns a copy, so send() holds no lock while it waits for acknowledges.
    return addresses_;
}

std::uint32_t ActionControl::AddressList::size() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(addresses_.size());
}

std::uint64_t ActionControl::AddressList::selected() const {
    const std::lock_guard lock(mutex_);
    // Read once, because the port may change the selector between the range check and the access.
    const std::uint32_t index = selector;
    return index < addresses_.size() ? addresses_[index] : 0;
}

void ActionControl::AddressList::add(Ipv4 address) {
    const std::lock_guard lock(mutex_);
    addresses_.push_back(address);
}

void ActionControl::AddressList::removeSelected() {
    const std::lock_guard lock(mutex_);
    const std::uint32_t index = selector;
    if (index >= addresses_.size()) {
        return;
    }
    addresses_.erase(addresses_.begin() + index);
    // After the last address goes, the selector steps back to the new last one: with three
    // addresses and selector 2, it becomes 1. Removing from the middle leaves the selector on the
    // address that followed.
    if (index > 0 && index == addresses_.size()) {
        selector = index - 1;
    }
}

void ActionControl::removeDevice() {
    devices_.removeSelected();
    // Also true when the list was empty before the call.
    if (devices_.size() == 0) {
        gevDeviceAckWait_ = 0;
    }
}

GC_ERROR ActionControl::send() const {
    ActionRequest request{.interfaceAddresses = interfaces_.addresses(),
                          .deviceAcknowledges = devices_.addresses(),
                          .deviceKey = deviceKey_,
                          .groupKey = groupKey_,
                          .groupMask = groupMask_,
                          .wait = std::chrono::milliseconds(acknowledgeWaitMs_.load())};
    if (scheduledActionEnable_ != 0) {
        // The offset counts from the moment of sending, so repeating the command gives a later
        // time. Without scheduling, actionTime keeps the default of ActionRequest.
        request.actionTime = useActionTimeAsOffset_ != 0 ? fromNow(actionTime_) : actionTime_.load();
    }
    switch (sendActionCommand(request)) {
    case EV_OK:
        return GC_ERR_SUCCESS;
    case EV_ERR_TIMEOUT:
        return GC_ERR_TIMEOUT;
    default:
        return GC_ERR_ERROR;
    }
}

// Several entries capture this or refer to its atomics, so the object must outlive the table.
RegisterTable ActionControl::registers() {
    return {
        {0x10190000, setting(deviceKey_)},
        {0x10220000, setting(groupMask_)},
        {0x10230000, setting(groupKey_)},
        {0x10230004, setting(scheduledActionEnable_)},
        {0x10230008, setting(actionTime_)},
        {0x10230010, readOnly(systemTimeSinceEpoch)},
        {0x10230018, setting(useActionTimeAsOffset_)},
        {0x10270000, command([this] { return send(); })},

        {0x10200000, readOnly([this] { return interfaces_.size(); })},
        {0x10210000, setting(interfaces_.selector)},
        {0x10240000, command([this] { interfaces_.removeSelected(); })},
        {0x10250000, strict(writeOnly([this](Ipv4 address) { interfaces_.add(address); }))},
        {0x10260000, indicator([this] { return interfaces_.selected(); })},

        {0x10280000, indicator([this] { return devices_.selected(); })},
        {0x10290000, setting(devices_.selector)},
        {0x102A0000, indicator([this] { return devices_.size(); })},
        {0x102B0000, command([this] { removeDevice(); })},
        {0x102C0000, strict(writeOnly([this](Ipv4 address) { devices_.add(address); }))},
        {0x102D0000, setting(acknowledgeWaitMs_)}, // not in the description
        {0x102E0000, setting(gevDeviceAckWait_)},
    };
}

} // namespace kelcam2
