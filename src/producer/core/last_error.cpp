#include "producer/core/last_error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/lifetime.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace kelcam2 {
namespace {

// Of a code without a name: "-2147483648".
constexpr std::size_t kLongestNumber = 11;
static_assert(kLongestNumber <= kLongestCodeName);

struct LastErrorRecord {
    LastErrorRecord() { text.reserve(kNamingTextCapacity); }

    GC_ERROR code = GC_ERR_SUCCESS;
    std::string text;
    std::uint64_t sequence = 0; // the store's count when it was last set
};

// Not thread_local: GCCloseLib clears every thread's record, and a thread-local destructor would keep
// the library from being unloaded.
struct LastErrorStore {
    std::mutex mutex; // guards the map; no other lock is taken under it
    std::unordered_map<std::uint64_t, LastErrorRecord> records;
    // Counts every last error set and every clearing; written under the mutex, read without it by a mark.
    std::atomic<std::uint64_t> sequence{0};
    std::uint64_t clearedAt = 0;
};

LastErrorStore& store() {
    static platform::ProcessWide<LastErrorStore> instance;
    return *instance;
}

constexpr std::pair<GC_ERROR, const char*> kErrorNames[] = {
    {GC_ERR_ERROR, "GC_ERR_ERROR"},
    {GC_ERR_NOT_INITIALIZED, "GC_ERR_NOT_INITIALIZED"},
    {GC_ERR_NOT_IMPLEMENTED, "GC_ERR_NOT_IMPLEMENTED"},
    {GC_ERR_RESOURCE_IN_USE, "GC_ERR_RESOURCE_IN_USE"},
    {GC_ERR_ACCESS_DENIED, "GC_ERR_ACCESS_DENIED"},
    {GC_ERR_INVALID_HANDLE, "GC_ERR_INVALID_HANDLE"},
    {GC_ERR_INVALID_ID, "GC_ERR_INVALID_ID"},
    {GC_ERR_NO_DATA, "GC_ERR_NO_DATA"},
    {GC_ERR_INVALID_PARAMETER, "GC_ERR_INVALID_PARAMETER"},
    {GC_ERR_IO, "GC_ERR_IO"},
    {GC_ERR_TIMEOUT, "GC_ERR_TIMEOUT"},
    {GC_ERR_ABORT, "GC_ERR_ABORT"},
    {GC_ERR_INVALID_BUFFER, "GC_ERR_INVALID_BUFFER"},
    {GC_ERR_NOT_AVAILABLE, "GC_ERR_NOT_AVAILABLE"},
    {GC_ERR_INVALID_ADDRESS, "GC_ERR_INVALID_ADDRESS"},
    {GC_ERR_BUFFER_TOO_SMALL, "GC_ERR_BUFFER_TOO_SMALL"},
    {GC_ERR_INVALID_INDEX, "GC_ERR_INVALID_INDEX"},
    {GC_ERR_PARSING_CHUNK_DATA, "GC_ERR_PARSING_CHUNK_DATA"},
    {GC_ERR_INVALID_VALUE, "GC_ERR_INVALID_VALUE"},
    {GC_ERR_RESOURCE_EXHAUSTED, "GC_ERR_RESOURCE_EXHAUSTED"},
    {GC_ERR_OUT_OF_MEMORY, "GC_ERR_OUT_OF_MEMORY"},
    {GC_ERR_BUSY, "GC_ERR_BUSY"},
};

static_assert(std::ranges::all_of(kErrorNames,
                                  [](const auto& entry) {
                                      return std::string_view(entry.second).size() <= kLongestCodeName;
                                  }),
              "A code's name does not fit the room of a naming text");

// The code's name, or its number. `digits` holds the number.
std::string_view nameOf(GC_ERROR code, std::span<char> digits) {
    const auto* named = std::ranges::find(kErrorNames, code, &std::pair<GC_ERROR, const char*>::first);
    if (named != std::end(kErrorNames)) {
        return named->second;
    }
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), code);
    return {digits.data(), written.ptr};
}

// Assigning keeps the text's memory, so a thread that fails alike again allocates nothing. The caller
// holds the store's mutex.
template <class... Texts>
void setRecord(LastErrorRecord& record, GC_ERROR code, const Texts&... texts) {
    record.code = code;
    record.text.clear();
    (record.text.append(texts), ...);
    record.sequence = ++store().sequence;
}

} // namespace

void setLastError(GC_ERROR code, std::string_view text) noexcept {
    try {
        const std::lock_guard lock(store().mutex);
        setRecord(store().records[platform::currentThreadId()], code, text);
    } catch (const std::exception&) {
        // The caller still returns the code.
    }
}

LastErrorMark::LastErrorMark() noexcept : sequence_(store().sequence.load()) {}

GC_ERROR LastErrorMark::named(CallName call, GC_ERROR result) const noexcept {
    if (result == GC_ERR_SUCCESS) {
        return result;
    }
    try {
        const std::lock_guard lock(store().mutex);
        // A call that GCCloseLib ended leaves nothing behind the close.
        if (store().clearedAt > sequence_) {
            return result;
        }
        LastErrorRecord& record = store().records[platform::currentThreadId()];
        // Only this thread sets its record, and it did so before the mark unless the call did.
        if (record.sequence <= sequence_) {
            std::array<char, kLongestNumber> digits{};
            setRecord(record, result, call.text(), kFailedWith, nameOf(result, digits));
        }
    } catch (const std::exception&) {
        // The call's result stands all the same.
    }
    return result;
}

GC_ERROR getLastError(GC_ERROR* code, char* text, size_t* size) noexcept {
    try {
        const std::lock_guard lock(store().mutex);
        // Reading makes no record: a thread that has never failed reads without allocating.
        const auto found = store().records.find(platform::currentThreadId());
        const LastErrorRecord* record = found != store().records.end() ? &found->second : nullptr;
        const char* reported = record == nullptr || record->text.empty() ? "No Error" : record->text.c_str();
        const std::size_t needed = std::strlen(reported) + 1;
        if (text == nullptr) {
            *size = needed;
            return GC_ERR_SUCCESS;
        }
        if (*size < needed) {
            return GC_ERR_BUFFER_TOO_SMALL;
        }
        std::memcpy(text, reported, needed);
        *code = record != nullptr ? record->code : GC_ERR_SUCCESS;
        return GC_ERR_SUCCESS;
    } catch (const std::exception&) {
        return GC_ERR_ERROR;
    }
}

void clearAllLastErrors() {
    const std::lock_guard lock(store().mutex);
    store().records.clear();
    store().clearedAt = ++store().sequence;
}

GC_ERROR fail(GC_ERROR code, std::string_view text) {
    setLastError(code, text);
    return code;
}

GC_ERROR gvcpStatusToGenTLError(EvisionStatus status) {
    switch (status) {
    case EV_OK:
        return GC_ERR_SUCCESS;
    case EV_DEVICE_INVALID_PARAMETER:
        return GC_ERR_INVALID_VALUE;
    case EV_DEVICE_INVALID_ADDRESS:
        return GC_ERR_INVALID_ADDRESS;
    case EV_DEVICE_WRITE_PROTECT:
    case EV_DEVICE_ACCESS_DENIED:
        return GC_ERR_ACCESS_DENIED;
    case EV_ERR_TIMEOUT:
        return GC_ERR_TIMEOUT;
    case EV_ERR_DEVICE_LOST:
        return GC_ERR_IO;
    default:
        return GC_ERR_ERROR;
    }
}

GC_ERROR checkStatus(EvisionStatus status, const char* what) {
    if (status == EV_OK) {
        return GC_ERR_SUCCESS;
    }
    return fail(gvcpStatusToGenTLError(status), formatString("%s failed with %d", what, status));
}

} // namespace kelcam2
