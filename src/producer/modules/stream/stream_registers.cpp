// The register map of a data stream's port.
#include "kelcam2/stream_registers.h"
#include "producer/core/identity.h"
#include "producer/modules/stream/statistic_registers.h"
#include "producer/modules/stream/stream.h"

namespace kelcam2 {
namespace {

using Handler = EvisionStreamHandler;

// A decimal megabit, not 1'048'576 bits.
constexpr std::uint64_t kBitsPerMegabit = 1'000'000;

// Shows the stream's copy of a setting; a write changes both.
Register copyOf(Settings::Number& processWide, Settings::Number& copy) {
    // Another stream's write reaches processWide but not this copy, so the register goes on
    // showing this stream's own value. Both numbers are captured by reference and must outlive the
    // table.
    return readWrite([&copy] { return copy.load(); },
                     [&](std::uint32_t value) {
                         copy = value;
                         processWide = value;
                     });
}

} // namespace

// The entries hold functions rather than values, so a read shows the state at that moment. They
// capture this, so the table must not outlive the stream.
RegisterTable CStream::streamRegisters() {
    const auto bufferCount = [this] {
        // The list may grow or shrink in another thread while the port reads the count.
        const std::lock_guard lock(mutex_);
        return static_cast<std::uint32_t>(buffers_.size());
    };
    // Asks the device anew at each read. The entries below capture this function by value, as the
    // local is gone by the time a register is read.
    const auto capabilities = [this] { return parent_.getEvisionDevice()->getCapabilities(); };
    // Settings that live in the packet handler go through handlerSetting, which copes with there
    // being none. A write to the driver model returns the result of setDriverModel, so it can be
    // refused.
    return {
        {KELCAM2_DS_STREAM_ID, readOnly([this] { return getID(); })},
        {KELCAM2_DS_STREAM_ID_LENGTH, indicator([this] { return lengthWithNul(getID()); })},
        {KELCAM2_DS_STREAM_ANNOUNCED_BUFFER_COUNT, readOnly(bufferCount)},
        {KELCAM2_DS_STREAM_ANNOUNCE_BUFFER_MINIMUM, readOnly([] { return std::uint32_t{kMinimumBuffers}; })},
        {KELCAM2_DS_STREAM_TYPE, readOnly([] { return kGevTypeCode; })},
        {KELCAM2_DS_STREAM_DRIVER_MODEL,
         readWrite([this] { return driverModel_.load(); },
                   [this](std::uint32_t value) { return setDriverModel(value); })},
        {KELCAM2_DS_ACQUISITION_RUNNING, readOnly([this] { return isGrabbing(); })},
        {KELCAM2_DS_FILTER_AVAILABLE, readOnly([this] { return boundDriver_ != FilterDriver::None; })},
        {KELCAM2_DS_FILTER_BUFFER_NUMBER,
         handlerSetting(&Handler::getFilterDriverBufferCount, &Handler::setFilterDriverBufferCount)},
        {KELCAM2_DS_STREAM_CHANNEL_RECEIVE_TIMEOUT,
         handlerSetting(&Handler::getReceiveTimeout, &Handler::setReceiveTimeout)},

        // These tell the description which of its features apply.
        {KELCAM2_DS_IS_SINGLE_LINK, indicator([=] { return !capabilities().isDualLink(); })},
        {KELCAM2_DS_EXT_STATUS_CODE_SUPPORTED,
         indicator([=] { return capabilities().hasGvcp(bootstrap::kHasExtendedStatus); })},
        {KELCAM2_DS_EXT_STATUS_CODE_SUPPORTED_20,
         indicator([=] { return capabilities().hasGvcp(bootstrap::kHasExtendedStatus2); })},
        {KELCAM2_DS_PACKET_RECEIVE_COMPLETE_AVAILABLE,
         indicator([this] { return std::uint64_t{socketType() == SocketType::Plain}; })},
        {KELCAM2_DS_LEGACY_FILTER_AVAILABLE, indicator([this] { return usesDriver(FilterDriver::Older); })},
        {KELCAM2_DS_LEGACY_FILTER_NOT_ACTIVE, indicator([this] { return !usesDriver(FilterDriver::Older); })},
        {KELCAM2_DS_FILTER_DRIVER_BUFFER_COUNT_AVAILABLE,
         indicator([this] { return usesDriver(FilterDriver::Performance); })},
        {KELCAM2_DS_FILTER_DRIVER_BUFFER_COUNT_IMPLEMENTED, indicator([] { return true; })},
    };
}

// The entries differ in how far a write reaches: stored works on the process-wide setting, copyOf
// on that and the stream's copy, and handlerSetting on this stream's handler alone.
RegisterTable CStream::resendRegisters() {
    // The process-wide setting is what the register reads back, so the value shows even when no
    // handler is there to take it.
    const auto setHostTimeout = [this](std::uint32_t ms) {
        settings.resendHostTimeout = ms;
        setInHandler(&Handler::setResendHostTimeout, ms);
    };
    return {
        {KELCAM2_DS_MAX_RESENDS_PER_IMAGE, stored(settings.maxResendsPerImage)},
        {KELCAM2_DS_MAX_RESENDS_PER_PACKET,
         handlerSetting(&Handler::getMaxResendsPerPacket, &Handler::setMaxResendsPerPacket)},
        {KELCAM2_DS_FIRST_RESEND_WAIT_PACKETS,
         copyOf(settings.firstResendWaitPackets, firstResendWaitPackets_)},
        {KELCAM2_DS_FIRST_RESEND_WAIT_PACKETS_DUAL_LINK,
         copyOf(settings.firstResendWaitPacketsDualLink, firstResendWaitPacketsDualLink_)},
        {KELCAM2_DS_FIRST_RESEND_WAIT_TIME, stored(settings.firstResendWaitTime)},
        {KELCAM2_DS_NEXT_RESEND_WAIT_PACKETS, copyOf(settings.nextResendWaitPackets, nextResendWaitPackets_)},
        {KELCAM2_DS_NEXT_RESEND_WAIT_PACKETS_DUAL_LINK,
         copyOf(settings.nextResendWaitPacketsDualLink, nextResendWaitPacketsDualLink_)},
        {KELCAM2_DS_NEXT_RESEND_WAIT_TIME, stored(settings.nextResendWaitTime)},
        {KELCAM2_DS_RESEND_RETRY_THRESHOLD,
         handlerSetting(&Handler::getResendRetryThreshold, &Handler::setResendRetryThreshold)},
        {KELCAM2_DS_RESEND_HOST_TIMEOUT,
         readWrite([] { return settings.resendHostTimeout.load(); }, setHostTimeout)},
    };
}

RegisterTable CStream::statisticRegisters() {
    // ThroughputMeter has no lock of its own; mutex_ keeps its list of times from changing during
    // the calculation.
    const auto throughput = [this] {
        const std::lock_guard lock(mutex_);
        return throughput_.framesPerSecond();
    };
    const auto getThroughputEntries = [this] {
        const std::lock_guard lock(mutex_);
        return throughput_.entries();
    };
    // The meter raises 0 to 1, so a consumer that writes 0 reads back 1.
    const auto setThroughputEntries = [this](std::uint32_t entries) {
        const std::lock_guard lock(mutex_);
        throughput_.setEntries(entries);
    };
    RegisterTable registers{
        {KELCAM2_DS_RESET, command([this] { resetStatistics(); })},
        {KELCAM2_DS_THROUGHPUT, indicator(throughput)},
        {KELCAM2_DS_BITRATE, indicator([this] { return getBitrate(); })},
        {KELCAM2_DS_THROUGHPUT_CALCULATION_ENTRIES, readWrite(getThroughputEntries, setThroughputEntries)},
    };
    // The function keeps a reference to an element of kStatisticRegisters, not to a local of the
    // loop, so it stays valid after the loop ends.
    for (const StatisticRegister& entry : kStatisticRegisters) {
        registers[entry.address] = indicator([this, &entry] { return getStatistic(entry.statistic); });
    }
    return registers;
}

GC_ERROR CStream::setDriverModel(std::uint32_t value) {
    const DriverModel model{value};
    // A value that is neither of the two models is refused before any lock is taken or anything
    // changes.
    if (model != DriverModel::Socket && model != DriverModel::Filter) {
        return fail(GC_ERR_INVALID_PARAMETER, "Invalid parameter for socket type.");
    }
    // Held to the end, so grabbing cannot start while the model and the handler are being changed.
    const std::lock_guard control(controlMutex_);
    if (grabbing_) {
        return fail(GC_ERR_BUSY, "The driver model must not change while acquisition is active!");
    }
    // Only the older driver needs another kind of handler than sockets do.
    if (driverModel_.exchange(model) != model && boundDriver_ == FilterDriver::Older) {
        // The exchange has stored the new model and returned the old one, so writing the current
        // model again does not rebuild the handler.
        createStreamHandler();
    }
    return GC_ERR_SUCCESS;
}

// The port checks that the stream is open, but another thread may close it just then; so all that follows
// allows for there being no handler.

Register CStream::handlerSetting(std::uint32_t (Handler::*get)() const, void (Handler::*set)(std::uint32_t)) {
    // Reads hold mutex_ and writes hold controlMutex_, so whoever replaces handler_ must hold
    // both. With no handler a read gives 0.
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
    // Without a handler the value is dropped and the caller is not told.
    if (handler_) {
        std::invoke(set, *handler_, value);
    }
}

std::uint64_t CStream::getStatistic(Statistic which) const {
    const std::lock_guard lock(mutex_);
    // With the older driver the counts come from driverStatistics_, even when there is a handler.
    // Both sources are read under mutex_.
    if (usesDriver(FilterDriver::Older)) {
        return driverStatistics_.get(which);
    }
    return handler_ ? handler_->getStatistic(which) : 0;
}

double CStream::getBitrate() const {
    const std::lock_guard lock(mutex_);
    if (usesDriver(FilterDriver::Older)) {
        // Whole-number division drops the fraction: 1'999'999 bits per second come out as 1.0.
        const std::uint64_t wholeMegabits = driverStatistics_.bitsPerSecond() / kBitsPerMegabit;
        return static_cast<double>(wholeMegabits);
    }
    return handler_ ? handler_->getBitrate() : 0.0;
}

// Clears both sources, whichever is in use. The frame rate is not touched, since throughput_ keeps
// its deliveries.
void CStream::resetStatistics() {
    const std::lock_guard lock(mutex_);
    driverStatistics_.reset();
    if (handler_) {
        handler_->resetStatistics();
    }
}

} // namespace kelcam2
