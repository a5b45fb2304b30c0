#include "producer/events/event.h"

#include <chrono>
#include <utility>

#include "producer/core/handle_registry.h"
#include "producer/core/last_error.h"

namespace kelcam2 {
namespace {

// A longer time-out is waited as an endless one, so that no deadline overflows.
constexpr std::chrono::milliseconds kLongestTimedWait = std::chrono::years(10);

} // namespace

GC_ERROR CEvent::getData(void* buffer, size_t* size, std::uint64_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!killed_ && queueSize() == 0 && timeoutMs != 0) {
        waitSignalled(lock, timeoutMs);
    }
    if (std::exchange(killed_, false)) {
        return GC_ERR_ABORT;
    }
    if (queueSize() == 0) {
        return GC_ERR_TIMEOUT;
    }
    if (kind_.refusesSmallBuffer && buffer != nullptr && *size < kind_.sizeMax) {
        return GC_ERR_BUFFER_TOO_SMALL;
    }
    return handOutOldest(buffer, size);
}

void CEvent::waitSignalled(std::unique_lock<std::mutex>& lock, std::uint64_t timeoutMs) {
    // Only signals from now on count: an earlier one belongs to an entry that is gone.
    const auto signalled = [this, seen = signals_] { return signals_ != seen || retiring_; };
    if (timeoutMs > static_cast<std::uint64_t>(kLongestTimedWait.count())) {
        changed_.wait(lock, signalled);
    } else {
        changed_.waitFor(lock, std::chrono::milliseconds(timeoutMs), signalled);
    }
}

GC_ERROR CEvent::handOut(void* buffer, size_t* size, Bytes data) {
    ++firedCount_;
    return copyReturnBuffer(buffer, size, data);
}

GC_ERROR CEvent::getDataInfo(Bytes data, EVENT_DATA_INFO_CMD command, const InfoReply& reply) const {
    if (!isPlausible(data)) {
        return GC_ERR_INVALID_PARAMETER;
    }
    switch (command) {
    case EVENT_DATA_ID:
        return dataId(data).copyTo(reply);
    case EVENT_DATA_VALUE:
        return dataValue(data).copyTo(reply);
    case EVENT_DATA_NUMID:
        return dataNumId(data).copyTo(reply);
    default:
        return fail(kind_.unknownDataInfo, "Unknown event data info not implemented.");
    }
}

GC_ERROR CEvent::getInfo(EVENT_INFO_CMD command, const InfoReply& reply) const {
    static constexpr InfoEntry<CEvent> kInfo[] = {
        {EVENT_EVENT_TYPE, [](const CEvent& event) { return InfoValue::int32(event.kind_.type); }},
        {EVENT_NUM_IN_QUEUE, [](const CEvent& event) { return InfoValue::size(event.getQueueSize()); }},
        {EVENT_NUM_FIRED, [](const CEvent& event) { return InfoValue::uint64(event.getFiredCount()); }},
        {EVENT_SIZE_MAX, [](const CEvent& event) { return InfoValue::size(event.kind_.sizeMax); }},
        {EVENT_INFO_DATA_SIZE_MAX,
         [](const CEvent& event) { return InfoValue::size(event.kind_.infoDataSizeMax); }},
    };
    return lookUp(kInfo, command, *this, GC_ERR_INVALID_PARAMETER).copyTo(reply);
}

GC_ERROR CEvent::flush() {
    {
        const std::lock_guard lock(mutex_);
        if (const GC_ERROR refusal = flushRefusal(); refusal != GC_ERR_SUCCESS) {
            return refusal;
        }
    }
    signal([this] { clearQueue(); });
    return GC_ERR_SUCCESS;
}

void CEvent::kill() {
    signal([this] { killed_ = true; });
}

void CEvent::resetKill() {
    const std::lock_guard lock(mutex_);
    killed_ = false;
}

std::uint64_t CEvent::getFiredCount() const {
    const std::lock_guard lock(mutex_);
    return firedCount_;
}

void CEvent::resetFiredCount() {
    const std::lock_guard lock(mutex_);
    firedCount_ = 0;
}

std::size_t CEvent::getQueueSize() const {
    const std::lock_guard lock(mutex_);
    return queueSize();
}

CEvent::Use CEvent::lookupEventHandle(EVENT_HANDLE handle) {
    return Use::of(handle, [](HandleType type) { return type == HandleType::Event; });
}

void CEvent::Retire::operator()(CEvent* event) const {
    const std::unique_ptr<CEvent> owner(event);
    withdrawHandle(event, [event] { event->signal([event] { event->retiring_ = true; }); });
}

std::string leadingText(Bytes data) {
    return {data.begin(), std::ranges::find(data, 0)};
}

} // namespace kelcam2
