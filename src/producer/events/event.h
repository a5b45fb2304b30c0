// The core of every GenTL event: a queue between producer code that fires and consumer threads that
// wait. Its address is the EVENT_HANDLE.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/condition.h"
#include "producer/core/handle_registry.h"
#include "producer/core/info_table.h"

namespace kelcam2 {

class CEvent {
public:
    virtual ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // A fire or a flush wakes every waiter; those that find the queue empty time out. A kill aborts one
    // call, waiting or future, and takes no entry.
    [[nodiscard]] GC_ERROR getData(void* buffer, size_t* size, std::uint64_t timeoutMs);
    // Reads back data that getData() handed out earlier.
    [[nodiscard]] GC_ERROR getDataInfo(Bytes data, EVENT_DATA_INFO_CMD command, const InfoReply& reply) const;
    [[nodiscard]] GC_ERROR getInfo(EVENT_INFO_CMD command, const InfoReply& reply) const;
    // Empties the queue and wakes every waiter, unless the kind refuses now.
    [[nodiscard]] GC_ERROR flush();
    void kill();
    void resetKill();

    // The number of entries handed out.
    std::uint64_t getFiredCount() const;
    void resetFiredCount();
    std::size_t getQueueSize() const;

    // Keeps an event alive while an export is inside it.
    using Use = HandleUse<CEvent>;

    // Empty for anything but the handle of a live event.
    static Use lookupEventHandle(EVENT_HANDLE handle);

    // The deleter of an event's owner. It withdraws the handle, wakes the callers inside and waits until
    // they have left, while the whole object is still there.
    struct Retire {
        void operator()(CEvent* event) const;
    };

protected:
    struct Kind {
        EVENT_TYPE type;
        std::size_t sizeMax;
        std::size_t infoDataSizeMax;
        GC_ERROR unknownDataInfo = GC_ERR_INVALID_PARAMETER;
        // Then a buffer smaller than sizeMax is refused, and the entry stays in the queue.
        bool refusesSmallBuffer = false;
    };

    explicit CEvent(const Kind& kind) : kind_(kind) {}

    // Changes the queue under the lock, then wakes every waiter.
    template <class Change>
    void signal(Change change) {
        {
            const std::lock_guard lock(mutex_);
            change();
            ++signals_;
        }
        changed_.notifyAll();
    }

    // For handOutOldest(): copies an entry out and counts it.
    [[nodiscard]] GC_ERROR handOut(void* buffer, size_t* size, Bytes data);

    // From the start of the withdrawal on. Under the lock.
    bool isRetiring() const { return retiring_; }

private:
    // These three run under the lock.
    virtual std::size_t queueSize() const = 0;
    virtual void clearQueue() = 0;
    [[nodiscard]] virtual GC_ERROR handOutOldest(void* buffer, size_t* size) = 0;
    // Why a flush must leave the queue as it is; success when it need not.
    [[nodiscard]] virtual GC_ERROR flushRefusal() const { return GC_ERR_SUCCESS; }

    // Whether the data is long enough for any command.
    virtual bool isPlausible(Bytes /*data*/) const { return true; }
    virtual InfoValue dataId(Bytes data) const = 0;
    virtual InfoValue dataValue(Bytes data) const = 0;
    virtual InfoValue dataNumId(Bytes data) const = 0;

    void waitSignalled(std::unique_lock<std::mutex>& lock, std::uint64_t timeoutMs);

    const Kind kind_;

    mutable std::mutex mutex_; // guards everything below, and the queue
    platform::Condition changed_;
    std::uint64_t signals_ = 0;
    std::uint64_t firedCount_ = 0;
    bool killed_ = false;
    bool retiring_ = false;
};

// An event with its queue.
template <class Entry>
class QueuedEvent : public CEvent {
protected:
    using CEvent::CEvent;

    void append(Entry entry) {
        signal([&] { queue_.push_back(std::move(entry)); });
    }

    void append(std::span<Entry> entries) {
        signal([&] { std::ranges::move(entries, std::back_inserter(queue_)); });
    }

private:
    // Runs under the lock; the entry has already left the queue.
    [[nodiscard]] virtual GC_ERROR handOutEntry(const Entry& entry, void* buffer, size_t* size) = 0;

    std::size_t queueSize() const final { return queue_.size(); }
    void clearQueue() final { queue_.clear(); }
    [[nodiscard]] GC_ERROR handOutOldest(void* buffer, size_t* size) final {
        const Entry entry = std::move(queue_.front());
        queue_.pop_front();
        return handOutEntry(entry, buffer, size);
    }

    std::deque<Entry> queue_;
};

// The text at the start of event data, up to its NUL or the end of the data.
std::string leadingText(Bytes data);

} // namespace kelcam2
