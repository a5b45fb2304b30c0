// The register map of a data stream's port.
#include "producer/core/identity.h"
#include "producer/modules/stream/stream.h"

namespace kelcam2 {
namespace {

using Handler = EvisionStreamHandler;

constexpr std::uint64_t kBitsPerMegabit = 1'000'000;

struct StatisticRegister {
    std::uint64_t address;
    Statistic statistic;
};

constexpr StatisticRegister kStatisticRegisters[] = {
    {0x401B0000, Statistic::DataBlockComplete},
    {0x401C0000, Statistic::DataBlockMissing},
    {0x401D0000, Statistic::DataBlockDroppedBufferUnderrun},
    {0x401E0000, Statistic::DataBlockDroppedResendUnderrun},
    {0x401F0000, Statistic::DataBlockDroppedTransmitter},
    {0x40200000, Statistic::DataBlockAlwaysPreviouslyPurged},
    {0x40210000, Statistic::DataBlockTestDBReceived},
    {0x40220000, Statistic::StateBufferPacketDropped},
    {0x40230000, Statistic::PacketResendRequestSingle},
    {0x40240000, Statistic::PacketResendReceive},
    {0x40250000, Statistic::PacketDroppedReceiveTwice},
    {0x40260000, Statistic::PacketReceiveComplete},
    {0x40270000, Statistic::PacketReceiveIncomplete},
    {0x40280000, Statistic::PacketResendRequestThreshold},
    {0x40290000, Statistic::PacketResendRequestTimeout},
    {0x402A0000, Statistic::PacketResendRequestTrailerMissing},
    {0x402B0000, Statistic::PacketOutsideHostDataBlockWindowSize},
    {0x402C0000, Statistic::PacketStatusSuccess},
    {0x402D0000, Statistic::PacketStatusPacketResend},
    {0x402E0000, Statistic::PacketStatusPacketUnavailable},
    {0x402F0000, Statistic::PacketStatusPacketNotYetAvailable},
    {0x40300000, Statistic::PacketStatusPacketAndPrevRemovedFromMemory},
    {0x40310000, Statistic::PacketStatusPacketTemporarilyUnavailable},
    {0x40320000, Statistic::PacketStatusPacketRemovedFromMemory},
    {0x40330000, Statistic::PacketStatusUnknownError},
    {0x40340000, Statistic::PacketStatusError},
    {0x40350000, Statistic::PacketStatusFlagResendRangeError},
    {0x40360000, Statistic::PacketStatusFlagPreviousBlockDropped},
    {0x40370000, Statistic::MaxHostDataBlockWindowSize},
    {0x40390000, Statistic::PacketResendRequestRange},
    {0x403A0000, Statistic::PacketResendRequestTimeoutThreshold},
    {0x403B0000, Statistic::SpuriousSocketReceiveHandled},
    {0x403C0000, Statistic::StateBufferUnderrun},
    {0x403D0000, Statistic::StateBufferUnchaining},
    {0x403E0000, Statistic::StateBufferPurging},
    {0x403F0000, Statistic::DataBlockInComplete},
    {0x40400000, Statistic::Duration_DB_Receive_Min},
    {0x40410000, Statistic::Duration_DB_Receive_Max},
    {0x40440000, Statistic::StateBufferInsufficientBufferSize},
    {0x40450008, Statistic::PacketStatusUnexpectedBlockIDModeReceived},
    {0x40450016, Statistic::DataBlockPreviousBlockDropped},
};

// Shows the stream's copy of a setting; a write changes both.
Register copyOf(Settings::Number& processWide, Settings::Number& copy) {
    return readWrite([&copy] { return copy.load(); },
                     [&](std::uint32_t value) {
                         copy = value;
                         processWide = value;
                     });
}

} // namespace

RegisterTable CStream::streamRegisters() {
    const auto bufferCount = [this] {
        const std::lock_guard lock(mutex_);
        return static_cast<std::uint32_t>(buffers_.size());
    };
    const auto capabilities = [this] { return parent_.getEvisionDevice()->getCapabilities(); };
    return {
        {0x40010000, readOnly([this] { return getID(); })},
        {0x401A0000, indicator([this] { return lengthWithNul(getID()); })},
        {0x40020000, readOnly(bufferCount)},
        {0x40040000, readOnly([] { return std::uint32_t{kMinimumBuffers}; })},
        {0x40050000, readOnly([] { return kGevTypeCode; })},
        {0x40060000, readWrite([this] { return driverModel_.load(); },
                               [this](std::uint32_t value) { return setDriverModel(value); })},
        {0x40070000, readOnly([this] { return isGrabbing(); })},
        {0x40080000, readOnly([this] { return boundDriver_ != FilterDriver::None; })}, // FilterAvailable
        {0x40081000,
         handlerSetting(&Handler::getFilterDriverBufferCount, &Handler::setFilterDriverBufferCount)},
        {0x40470004, handlerSetting(&Handler::getReceiveTimeout, &Handler::setReceiveTimeout)},

        // These tell the description which of its features apply.
        {0x40190000, indicator([=] { return !capabilities().isDualLink(); })},
        {0x40420000, indicator([=] { return capabilities().hasGvcp(bootstrap::kHasExtendedStatus); })},
        {0x40430000, indicator([=] { return capabilities().hasGvcp(bootstrap::kHasExtendedStatus2); })},
        {0x40460000, indicator([this] { return std::uint64_t{socketType() == SocketType::Plain}; })},
        {0x40470000, indicator([this] { return usesDriver(FilterDriver::Older); })},
        {0x404F0004, indicator([this] { return !usesDriver(FilterDriver::Older); })},
        {0x404F0000, indicator([this] { return usesDriver(FilterDriver::Performance); })},
        {0x40500000, indicator([] { return true; })}, // FilterDriverBufferCountImplemented
    };
}

RegisterTable CStream::resendRegisters() {
    const auto setHostTimeout = [this](std::uint32_t ms) {
        settings.resendHostTimeout = ms;
        setInHandler(&Handler::setResendHostTimeout, ms);
    };
    return {
        {0x40110000, stored(settings.maxResendsPerImage)},
        {0x40120000, handlerSetting(&Handler::getMaxResendsPerPacket, &Handler::setMaxResendsPerPacket)},
        {0x40130000, copyOf(settings.firstResendWaitPackets, firstResendWaitPackets_)},
        {0x40140000, copyOf(settings.firstResendWaitPacketsDualLink, firstResendWaitPacketsDualLink_)},
        {0x40150000, stored(settings.firstResendWaitTime)},
        {0x40160000, copyOf(settings.nextResendWaitPackets, nextResendWaitPackets_)},
        {0x40170000, copyOf(settings.nextResendWaitPacketsDualLink, nextResendWaitPacketsDualLink_)},
        {0x40180000, stored(settings.nextResendWaitTime)},
        {0x40181000, handlerSetting(&Handler::getResendRetryThreshold, &Handler::setResendRetryThreshold)},
        {0x40182000, readWrite([] { return settings.resendHostTimeout.load(); }, setHostTimeout)},
    };
}

RegisterTable CStream::statisticRegisters() {
    const auto throughput = [this] {
        const std::lock_guard lock(mutex_);
        return throughput_.framesPerSecond();
    };
    const auto getThroughputEntries = [this] {
        const std::lock_guard lock(mutex_);
        return throughput_.entries();
    };
    const auto setThroughputEntries = [this](std::uint32_t entries) {
        const std::lock_guard lock(mutex_);
        throughput_.setEntries(entries);
    };
    RegisterTable registers{
        {0x40100000, command([this] { resetStatistics(); })},
        {0x40380000, indicator(throughput)},
        {0x40450000, indicator([this] { return getBitrate(); })},
        {0x40500004, readWrite(getThroughputEntries, setThroughputEntries)},
    };
    for (const StatisticRegister& entry : kStatisticRegisters) {
        registers[entry.address] = indicator([this, &entry] { return getStatistic(entry.statistic); });
    }
    return registers;
}

GC_ERROR CStream::setDriverModel(std::uint32_t value) {
    const DriverModel model{value};
    if (model != DriverModel::Socket && model != DriverModel::Filter) {
        return fail(GC_ERR_INVALID_PARAMETER, "Invalid parameter for socket type.");
    }
    const std::lock_guard control(controlMutex_);
    if (grabbing_) {
        return fail(GC_ERR_BUSY, "The driver model must not change while acquisition is active!");
    }
    // Only the older driver needs another kind of handler than sockets do.
    if (driverModel_.exchange(model) != model && boundDriver_ == FilterDriver::Older) {
        createStreamHandler();
    }
    return GC_ERR_SUCCESS;
}

// The port checks that the stream is open, but another thread may close it just then; so all that follows
// allows for there being no handler.

Register CStream::handlerSetting(std::uint32_t (Handler::*get)() const, void (Handler::*set)(std::uint32_t)) {
    return readWrite(
        [this, get] {
            const std::lock_guard lock(mutex_);
            return handler_ ? std::invoke(get, *handler_) : 0U;
        },
        [this, set](std::uint32_t value) { setInHandler(set, value); });
}

void CStream::setInHandler(void (Handler::*set)(std::uint32_t), std::uint32_t value) {
    // Not under mutex_: a setter may wait for a thread that delivers.
    const std::lock_guard control(controlMutex_);
    if (handler_) {
        std::invoke(set, *handler_, value);
    }
}

std::uint64_t CStream::getStatistic(Statistic which) const {
    const std::lock_guard lock(mutex_);
    if (usesDriver(FilterDriver::Older)) {
        return driverStatistics_.get(which);
    }
    return handler_ ? handler_->getStatistic(which) : 0;
}

double CStream::getBitrate() const {
    const std::lock_guard lock(mutex_);
    if (usesDriver(FilterDriver::Older)) {
        const std::uint64_t wholeMegabits = driverStatistics_.bitsPerSecond() / kBitsPerMegabit;
        return static_cast<double>(wholeMegabits);
    }
    return handler_ ? handler_->getBitrate() : 0.0;
}

void CStream::resetStatistics() {
    const std::lock_guard lock(mutex_);
    driverStatistics_.reset();
    if (handler_) {
        handler_->resetStatistics();
    }
}

} // namespace kelcam2
