#include <array>
#include <future>
#include <stdexcept>

#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

using Library = ConsumerTest;

// Of the system module.
constexpr std::uint64_t kVendorName = 0x10010000;
constexpr std::uint64_t kDeviceKey = 0x10190000;
constexpr std::uint64_t kGroupKey = 0x10230000;

TEST_F(Library, KeepsTheLastErrorOfEachThreadUntilItIsClosed) {
    const LastError none{GC_ERR_SUCCESS, "No Error"};
    ASSERT_EQ(GCInitLib(), GC_ERR_SUCCESS);
    EXPECT_TRUE(failed(GCInitLib(), GC_ERR_RESOURCE_IN_USE, "multiple open attempt"));
    std::thread([&] {
        EXPECT_EQ(lastError(), none);
        EXPECT_TRUE(failed(infoResult(GCGetInfo, TL_INFO_CUSTOM_ID), GC_ERR_NOT_IMPLEMENTED,
                           "Unsupported GCInfo parameter"));
    }).join();

    GC_ERROR code = 1;
    size_t size = 0;
    EXPECT_EQ(GCGetLastError(&code, nullptr, &size), GC_ERR_SUCCESS);
    EXPECT_EQ(size, sizeof "multiple open attempt");
    std::string tooShort(--size, '.');
    EXPECT_EQ(GCGetLastError(&code, tooShort.data(), &size), GC_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(tooShort, std::string(size, '.'));
    EXPECT_EQ(code, 1);

    EXPECT_EQ(infoResult(GCGetInfo, TL_INFO_ID), GC_ERR_SUCCESS);
    EXPECT_EQ(lastError(), (LastError{GC_ERR_RESOURCE_IN_USE, "multiple open attempt"}));

    ASSERT_EQ(GCCloseLib(), GC_ERR_SUCCESS);
    ASSERT_EQ(GCInitLib(), GC_ERR_SUCCESS);
    EXPECT_EQ(lastError(), none);
}

TEST_F(Library, AStackedAccessStopsAtTheFirstFailureAndCountsWhatWasDone) {
    using Outcome = std::pair<GC_ERROR, size_t>;
    std::array<std::uint64_t, 3> values{11, 22, 33};
    std::array<PORT_REGISTER_STACK_ENTRY, 3> entries{
        {{kDeviceKey, &values[0], 4}, {kVendorName, &values[1], 4}, {kGroupKey, &values[2], 4}}};
    const auto access = [](PGCReadPortStacked stacked, void* port, PORT_REGISTER_STACK_ENTRY* first) {
        size_t count = 3;
        const GC_ERROR result = stacked(port, first, &count);
        return Outcome(result, count);
    };
    for (const auto stacked : {GCReadPortStacked, GCWritePortStacked}) {
        EXPECT_EQ(stacked(nullptr, entries.data(), nullptr), GC_ERR_INVALID_PARAMETER);
        EXPECT_EQ(access(stacked, nullptr, nullptr), Outcome(GC_ERR_NOT_INITIALIZED, 0));
    }
    TL_HANDLE tl = openSystem();
    for (const auto stacked : {GCReadPortStacked, GCWritePortStacked}) {
        EXPECT_EQ(access(stacked, nullptr, nullptr), Outcome(GC_ERR_INVALID_PARAMETER, 0));
        EXPECT_EQ(access(stacked, this, entries.data()), Outcome(GC_ERR_INVALID_HANDLE, 0));
    }

    EXPECT_EQ(access(GCWritePortStacked, tl, entries.data()), Outcome(GC_ERR_ACCESS_DENIED, 1));
    values.fill(~0ULL);
    entries[0].Size = entries[1].Size = entries[2].Size = 8;
    EXPECT_EQ(access(GCReadPortStacked, tl, entries.data()), Outcome(GC_ERR_SUCCESS, 3));
    EXPECT_EQ(values[0], 11U);
    EXPECT_STREQ(static_cast<const char*>(entries[1].pBuffer), "Kelmor");
    EXPECT_EQ(entries[1].Size, sizeof "Kelmor");
    EXPECT_EQ(values[2], 0U);

    entries[2].pBuffer = nullptr;
    EXPECT_EQ(access(GCReadPortStacked, tl, entries.data()), Outcome(GC_ERR_INVALID_PARAMETER, 2));
    EXPECT_EQ(lastError().text, "pBuffer or piSize is NULL");
}

TEST_F(Library, RegistersAnEventOnceAndOnlyWhereItIsOffered) {
    TL_HANDLE tl = openSystem();
    EVENT_HANDLE event = nullptr;
    for (const auto& [type, refusal] : std::initializer_list<std::pair<EVENT_TYPE, const char*>>{
             {EVENT_NEW_BUFFER, "New buffer event not implemented."},
             {EVENT_FEATURE_INVALIDATE, "Feature invalidate event not implemented."},
             {EVENT_FEATURE_CHANGE, "Feature change event not implemented."},
             {EVENT_REMOTE_DEVICE, "Feature device event not implemented."},
             {KELCAM2_EVENT_PLUG_AND_PLAY, "PnP event not implemented."},
             {EVENT_MODULE, "Unknown Event not implemented."}}) {
        EXPECT_TRUE(failed(GCUnregisterEvent(tl, type),
                           type == EVENT_MODULE ? GC_ERR_INVALID_PARAMETER : GC_ERR_NOT_IMPLEMENTED,
                           refusal));
        EXPECT_TRUE(failed(GCRegisterEvent(tl, type, &event), GC_ERR_NOT_IMPLEMENTED, refusal));
    }

    event = registerEvent(tl, EVENT_ERROR);
    EXPECT_TRUE(failed(GCRegisterEvent(tl, EVENT_ERROR, &event), GC_ERR_RESOURCE_IN_USE,
                       "Error event already registered."));
    size_t size = 0;
    EXPECT_EQ(EventKill(event), GC_ERR_SUCCESS);
    EXPECT_EQ(EventGetData(event, nullptr, &size, GENTL_INFINITE), GC_ERR_ABORT);

    // The waiter is either woken or comes too late for the handle.
    auto waiter = std::async(std::launch::async, EventGetData, event, nullptr, &size, GENTL_INFINITE);
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(GCUnregisterEvent(tl, EVENT_ERROR), GC_ERR_SUCCESS);
    EXPECT_THAT(waiter.get(), testing::AnyOf(GC_ERR_TIMEOUT, GC_ERR_INVALID_HANDLE));
    EXPECT_TRUE(failed(GCUnregisterEvent(tl, EVENT_ERROR), GC_ERR_NOT_INITIALIZED,
                       "Error event was not registered."));
}

// A consumer's exception for a wait that ends empty carries the last error: it must be that of the wait.
TEST_F(Library, AWaitThatTimesOutOrIsKilledLeavesItsOwnLastError) {
    TL_HANDLE tl = openSystem();
    EVENT_HANDLE event = registerEvent(tl, EVENT_ERROR);
    const struct {
        GC_ERROR code;
        std::uint64_t timeoutMs;
        bool killed;
    } ends[] = {
        {GC_ERR_TIMEOUT, 0, false}, {GC_ERR_TIMEOUT, 20, false}, {GC_ERR_ABORT, GENTL_INFINITE, true}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.code);
        EVENT_HANDLE unknown = nullptr;
        ASSERT_TRUE(failed(GCRegisterEvent(tl, EVENT_MODULE, &unknown), GC_ERR_NOT_IMPLEMENTED,
                           "Unknown Event not implemented."));
        if (end.killed) {
            ASSERT_EQ(EventKill(event), GC_ERR_SUCCESS);
        }
        size_t size = 0;
        EXPECT_EQ(EventGetData(event, nullptr, &size, end.timeoutMs), end.code);
        EXPECT_EQ(lastError(), namingLastError("EventGetData", end.code));
    }
}

void throwingCallback(const char* /*module*/, int /*channel*/, int /*level*/, int /*userLevel*/,
                      const char* /*format*/, ...) {
    throw std::runtime_error("out of order");
}

TEST_F(Library, TurnsAnUnexpectedExceptionIntoAnErrorAndCarriesOn) {
    KHTLTraceRegisterCallback(throwingCallback);
    EXPECT_EQ(GCInitLib(), GC_ERR_ERROR);
    KHTLTraceRegisterCallback(nullptr);
    TL_HANDLE tl = openSystem();

    KHTLTraceRegisterCallback(throwingCallback);
    EXPECT_TRUE(failed(tryRead(tl, kDeviceKey), GC_ERR_ERROR, "out of order"));
    KHTLTraceRegisterCallback(nullptr);
    EXPECT_EQ(tryRead(tl, kDeviceKey), GC_ERR_SUCCESS);
}

} // namespace
} // namespace kelcam2::test
