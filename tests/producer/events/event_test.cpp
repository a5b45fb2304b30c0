/*
 * Tests how a caller of getData() waits and what ends the wait: an entry, a time-out, a flush, a
 * kill or the deletion of the event. ObservedEvent replaces the real queue with a counter and
 * reports each look at an empty queue, so startWaiter() can return when its call is about to wait,
 * without sleeping for a guessed time. The race test uses a real event with numbered entries
 * instead, and the deletion tests go through an EventSlot and a handle.
 */
#include "producer/events/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "producer/events/event_slot.h"
#include "producer/events/feature_events.h"
#include "support/wait.h"

namespace kelcam2 {
namespace {

using test::eventually;

constexpr std::uint32_t kRounds = 5000;

// Tells when a caller has found the queue empty. That caller holds the lock until it waits.
class ObservedEvent final : public CEvent {
public:
    ObservedEvent() : CEvent({EVENT_CUSTOM_ID, 0, 0}) {}

    void fire() {
        signal([this] { ++entries_; });
    }
    int emptyLooks() const { return emptyLooks_; }

private:
    std::size_t queueSize() const override {
        // Counted under the event's lock but read by startWaiter() without it, hence the atomic.
        emptyLooks_ += entries_ == 0 ? 1 : 0;
        return entries_;
    }
    void clearQueue() override { entries_ = 0; }
    GC_ERROR handOutOldest(void* /*buffer*/, size_t* /*size*/) override {
        // The counter is unsigned, so this relies on being called only while an entry is queued.
        --entries_;
        return GC_ERR_SUCCESS;
    }
    InfoValue dataId(Bytes /*data*/) const override { return InfoValue::failure(GC_ERR_NO_DATA); }
    InfoValue dataValue(Bytes data) const override { return dataId(data); }
    InfoValue dataNumId(Bytes data) const override { return dataId(data); }

    std::size_t entries_ = 0;
    mutable std::atomic<int> emptyLooks_ = 0;
};

GC_ERROR take(CEvent& event, std::uint64_t timeoutMs) {
    size_t size = 0;
    return event.getData(nullptr, &size, timeoutMs);
}

// Returns once the call is waiting.
std::future<GC_ERROR> startWaiter(ObservedEvent& event, std::uint64_t timeoutMs = GENTL_INFINITE) {
    // Read before the call starts, or its look could be missed. The queue must be empty, since a
    // call that finds an entry never raises the count. The returned future blocks in its
    // destructor until the call ends, so a lost wake-up hangs the test.
    const int before = event.emptyLooks();
    auto result = std::async(std::launch::async, [&event, timeoutMs] { return take(event, timeoutMs); });
    EXPECT_TRUE(eventually([&] { return event.emptyLooks() > before; }));
    return result;
}

TEST(Event, WaitsOutItsTimeOutWhateverWasSignalledBefore) {
    ObservedEvent event;
    event.fire();
    EXPECT_EQ(take(event, 0), GC_ERR_SUCCESS);
    // The entry and this flush have both signalled by now, and neither may cut the next waits
    // short.
    EXPECT_EQ(event.flush(), GC_ERR_SUCCESS);
    EXPECT_EQ(take(event, 0), GC_ERR_TIMEOUT);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(take(event, 100), GC_ERR_TIMEOUT);
    // The 20 ms of slack allow for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

TEST(Event, WaitsForTheEntryHoweverLargeTheTimeOut) {
    ObservedEvent event;
    // Each would go wrong in a narrower type or unit: 1 << 32 becomes 0 in 32 bits, and 1 << 44
    // milliseconds overflow a signed 64-bit count of nanoseconds.
    for (const std::uint64_t timeoutMs :
         {1ULL << 31, 1ULL << 32, 1ULL << 38, 1ULL << 44, 1ULL << 63, GENTL_INFINITE - 1, GENTL_INFINITE}) {
        auto waiter = startWaiter(event, timeoutMs);
        EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout) << timeoutMs;
        event.fire();
        EXPECT_EQ(waiter.get(), GC_ERR_SUCCESS) << timeoutMs;
        EXPECT_EQ(event.flush(), GC_ERR_SUCCESS);
    }
}

TEST(Event, WakesEveryWaiterAndGivesAnEntryToOne) {
    ObservedEvent event;
    auto first = startWaiter(event);
    auto second = startWaiter(event);
    event.fire();
    // Either waiter may get the entry, so only the sum is known. The other ends with a time-out,
    // although it asked to wait for ever.
    EXPECT_EQ(first.get() + second.get(), GC_ERR_SUCCESS + GC_ERR_TIMEOUT);

    auto flushed = startWaiter(event);
    EXPECT_EQ(event.flush(), GC_ERR_SUCCESS);
    EXPECT_EQ(flushed.get(), GC_ERR_TIMEOUT);
}

TEST(Event, AKillAbortsOneCallAndLeavesTheEntries) {
    ObservedEvent event;
    auto waiter = startWaiter(event);
    event.kill();
    EXPECT_EQ(waiter.get(), GC_ERR_ABORT);

    event.fire();
    event.kill();
    // A pending kill goes before a queued entry and is used up by this call, so the next one gets
    // the entry.
    EXPECT_EQ(take(event, GENTL_INFINITE), GC_ERR_ABORT);
    EXPECT_EQ(take(event, 0), GC_ERR_SUCCESS);

    event.kill();
    event.resetKill();
    EXPECT_EQ(take(event, 0), GC_ERR_TIMEOUT);
}

// Whatever is lost leaves the test waiting for ever.
TEST(Event, LosesNoKillWakeUpOrEntryInARace) {
    // Declared before both threads, which are joined in their destructors, so the event and the
    // promises outlive them.
    CEventFeatureChange event;
    // Each kill follows the abort of the one before, so every one of them must end a call.
    std::vector<std::promise<void>> aborted(kRounds);
    const std::jthread killer([&] {
        for (std::promise<void>& abort : aborted) {
            const std::future<void> seen = abort.get_future();
            event.kill();
            seen.wait();
        }
    });
    const std::jthread source([&] {
        for (std::uint32_t value = 0; value < kRounds; ++value) {
            event.fire(value);
        }
    });

    std::uint32_t entries = 0;
    std::uint32_t aborts = 0;
    while (entries < kRounds || aborts < kRounds) {
        std::uint32_t value = 0;
        size_t size = sizeof value;
        if (const GC_ERROR result = event.getData(&value, &size, GENTL_INFINITE); result == GC_ERR_ABORT) {
            // Lets the killer go on to its next kill. An abort without a kill would run past the
            // end, and at() would throw.
            aborted.at(aborts++).set_value();
        } else {
            EXPECT_EQ(result, GC_ERR_SUCCESS);
            // Also checks the order, since the source fires the numbers from 0 upwards.
            EXPECT_EQ(value, entries++);
        }
    }
}

TEST(Event, ItsDeletionWakesTheCallersInsideAndWaitsForThem) {
    EventSlot<ObservedEvent> slot("", "");
    EVENT_HANDLE handle = nullptr;
    ASSERT_EQ(slot.create(&handle), GC_ERR_SUCCESS);
    CEvent::Use use = CEvent::lookupEventHandle(handle);
    auto waiter = startWaiter(static_cast<ObservedEvent&>(*use));

    auto deletion = std::async(std::launch::async, [&] { return slot.destroy(); });
    // The deletion runs in its own thread, and this result proves that it has begun. The checks
    // below would race with it if they came earlier.
    EXPECT_EQ(waiter.get(), GC_ERR_TIMEOUT);
    EXPECT_FALSE(CEvent::lookupEventHandle(handle));
    EXPECT_FALSE(slot.fire());
    // A caller that passed the look-up just in time must not begin to wait.
    EXPECT_EQ(take(*use, GENTL_INFINITE), GC_ERR_TIMEOUT);
    EXPECT_EQ(deletion.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);

    // The deletion waits for this last use. Without the reset, its future would block in its
    // destructor before the use is released.
    use.reset();
    EXPECT_EQ(deletion.get(), GC_ERR_SUCCESS);
}

TEST(FeatureChangeEvent, RefusesAFlushOnceItsDeletionHasBegun) {
    EventSlot<CEventFeatureChange> slot("", "");
    EVENT_HANDLE handle = nullptr;
    ASSERT_EQ(slot.create(&handle), GC_ERR_SUCCESS);
    CEvent::Use use = CEvent::lookupEventHandle(handle);
    EXPECT_EQ(use->flush(), GC_ERR_SUCCESS);

    auto deletion = std::async(std::launch::async, [&] { return slot.destroy(); });
    // Nothing tells when the other thread begins the deletion, so the flush is repeated until it
    // is refused. The use keeps the event alive meanwhile.
    EXPECT_TRUE(eventually([&] { return use->flush() == GC_ERR_NOT_INITIALIZED; }));
    use.reset();
    EXPECT_EQ(deletion.get(), GC_ERR_SUCCESS);
}

} // namespace
} // namespace kelcam2
