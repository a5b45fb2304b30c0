// Short names for the tests of the packet resend handler.
#pragma once

#include <array>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/gvsp/handler_rig.h"

namespace kelcam2::test {

using enum Statistic;
using Blocks = std::vector<DeliveredBlock>;
using Requests = std::vector<RecordedRequest>;

inline constexpr std::uint32_t kToTheEnd = 0xFFFFFFFF;
inline constexpr ImageLayout kExtended{.extendedIds = true};

inline DeliveredBlock complete(std::uint64_t id) {
    return {id, CompletionStatus::Complete};
}

inline DeliveredBlock incomplete(std::uint64_t id) {
    return {id, CompletionStatus::Incomplete};
}

// What has been delivered since the last call, with the rig's own checks.
inline Blocks delivered(HandlerRig& rig) {
    EXPECT_EQ(rig.violation(), "");
    return rig.takeDelivered();
}

// Lets as many time-outs pass as any block can survive.
inline void fallSilent(HandlerRig& rig) {
    for (std::uint32_t pass = 0; pass <= rig.handler().getMaxResendsPerPacket(); ++pass) {
        rig.handler().onResendTimeout();
    }
}

// Reads every statistic, as a consumer that polls the registers between two packets would. Only a reset
// may take back a count that it has seen; the smallest duration is the one statistic that falls.
class StatisticsPoll {
public:
    explicit StatisticsPoll(const HandlerRig& rig) : rig_(rig) {}

    void poll() {
        for (std::size_t index = 0; index < seen_.size(); ++index) {
            const auto which = static_cast<Statistic>(index);
            const std::uint64_t value = rig_.count(which);
            if (value < seen_[index] && which != Duration_DB_Receive_Min && wentBack_.empty()) {
                wentBack_ = "statistic " + std::to_string(index) + " from " + std::to_string(seen_[index]) +
                            " to " + std::to_string(value) + " at poll " + std::to_string(polls_);
            }
            seen_[index] = value;
        }
        ++polls_;
    }

    // Empty while no count went back, else the first that did.
    const std::string& wentBack() const { return wentBack_; }

private:
    const HandlerRig& rig_;
    std::array<std::uint64_t, static_cast<std::size_t>(Statistic::Count)> seen_{};
    std::size_t polls_ = 0;
    std::string wentBack_;
};

} // namespace kelcam2::test
