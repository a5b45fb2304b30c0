#include "producer/core/last_error.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/lifetime.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace kelcam2 {
namespace {

struct LastErrorRecord {
    GC_ERROR code = GC_ERR_SUCCESS;
    std::string text;
};

// Not thread_local: GCCloseLib clears every thread's record, and a thread-local destructor would keep
// the library from being unloaded.
struct LastErrorStore {
    std::mutex mutex; // guards the map; no other lock is taken under it
    std::unordered_map<std::uint64_t, LastErrorRecord> records;
};

LastErrorStore& store() {
    static platform::ProcessWide<LastErrorStore> instance;
    return *instance;
}

} // namespace

void setLastError(GC_ERROR code, std::string_view text) noexcept {
    try {
        const std::lock_guard lock(store().mutex);
        store().records[platform::currentThreadId()] = {code, std::string(text)};
    } catch (const std::exception&) {
        // The caller still returns the code.
    }
}

GC_ERROR getLastError(GC_ERROR* code, char* text, size_t* size) {
    const std::lock_guard lock(store().mutex);
    const LastErrorRecord& record = store().records[platform::currentThreadId()];
    const char* reported = record.text.empty() ? "No Error" : record.text.c_str();
    const std::size_t needed = std::strlen(reported) + 1;
    if (text == nullptr) {
        *size = needed;
        return GC_ERR_SUCCESS;
    }
    if (*size < needed) {
        return GC_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(text, reported, needed);
    *code = record.code;
    return GC_ERR_SUCCESS;
}

void clearAllLastErrors() {
    const std::lock_guard lock(store().mutex);
    store().records.clear();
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
