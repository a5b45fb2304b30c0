// The action command of the system module's port: its parameters, its two address lists and the command.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/endpoint.h"
#include "producer/core/register_table.h"

namespace kelcam2 {

class ActionControl {
public:
    RegisterTable registers();

private:
    // A list of addresses of which the port shows the selected one.
    class AddressList {
    public:
        std::atomic<std::uint32_t> selector{0};

        std::vector<Ipv4> addresses() const;
        std::uint32_t size() const;
        // 0 when the selector is past the end.
        std::uint64_t selected() const;
        void add(Ipv4 address);
        void removeSelected();

    private:
        mutable std::mutex mutex_; // guards the addresses
        std::vector<Ipv4> addresses_;
    };

    void removeDevice();
    [[nodiscard]] GC_ERROR send() const;

    AddressList interfaces_; // the host's addresses to send from
    AddressList devices_;    // the cameras whose acknowledges are awaited

    std::atomic<std::uint32_t> deviceKey_{0};
    std::atomic<std::uint32_t> groupKey_{0};
    std::atomic<std::uint32_t> groupMask_{0};
    std::atomic<std::uint32_t> scheduledActionEnable_{0};
    std::atomic<std::uint32_t> useActionTimeAsOffset_{0};
    std::atomic<std::int64_t> actionTime_{1}; // ns
    std::atomic<std::uint32_t> acknowledgeWaitMs_{200};
    std::atomic<std::uint32_t> gevDeviceAckWait_{0}; // kept for the consumer; the command ignores it
};

} // namespace kelcam2
