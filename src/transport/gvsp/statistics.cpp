#include "transport/gvsp/statistics.h"

#include <algorithm>
#include <limits>

namespace kelcam2 {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

} // namespace

std::uint64_t Statistics::get(Statistic which) const {
    return resetPending_ ? valueAfterReset(which) : values_[static_cast<std::size_t>(which)].load(kRelaxed);
}

void Statistics::raiseTo(Statistic which, std::uint64_t value) {
    auto& current = counter(which);
    current.store(std::max(current.load(kRelaxed), value), kRelaxed);
}

void Statistics::lowerTo(Statistic which, std::uint64_t value) {
    auto& current = counter(which);
    current.store(std::min(current.load(kRelaxed), value), kRelaxed);
}

std::uint64_t Statistics::valueAfterReset(Statistic which) const {
    switch (which) {
    case Statistic::DataBlockDroppedBufferUnderrun:
        return values_[static_cast<std::size_t>(which)].load(kRelaxed);
    case Statistic::Duration_DB_Receive_Min:
        return std::numeric_limits<std::int64_t>::max();
    default:
        return 0;
    }
}

void Statistics::carryOutReset() {
    for (std::size_t index = 0; index < values_.size(); ++index) {
        values_[index].store(valueAfterReset(static_cast<Statistic>(index)), kRelaxed);
    }
    resetPending_ = false;
}

} // namespace kelcam2
