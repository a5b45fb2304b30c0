/*
 * Keeps a map from an object's address to its kind, the number of calls inside it and a withdrawn
 * flag, all under one mutex. beginHandleUse raises the number and endHandleUse lowers it, so each
 * successful begin needs exactly one end. withdrawHandle locks twice: first to set the flag, after
 * which the number can only fall, then to wait for zero and erase the entry.
 */
#include "producer/core/handle_registry.h"

#include <mutex>
#include <unordered_map>

#include "platform/condition.h"
#include "platform/lifetime.h"

namespace kelcam2 {
namespace {

struct Entry {
    HandleType type;
    unsigned uses = 0;      // calls inside the object
    bool withdrawn = false; // no new call finds it
};

struct HandleRegistry {
    std::mutex mutex; // guards the map; no other lock is taken under it, and nothing is called
    platform::Condition lastUseEnded; // of a handle that is being withdrawn
    std::unordered_map<const void*, Entry> entries;
};

HandleRegistry& registry() {
    static platform::ProcessWide<HandleRegistry> instance;
    return *instance;
}

} // namespace

void registerHandle(const void* handle, HandleType type) {
    const std::lock_guard lock(registry().mutex);
    // An address can come back with a new object, so an old entry is overwritten and its count
    // starts at 0.
    registry().entries.insert_or_assign(handle, Entry{type});
}

void withdrawHandle(const void* handle, const std::function<void()>& wakeCallers) {
    auto& entries = registry().entries;
    {
        const std::lock_guard lock(registry().mutex);
        const auto entry = entries.find(handle);
        if (entry == entries.end()) {
            return;
        }
        entry->second.withdrawn = true;
    }
    // The mutex is free here, because woken calls need it in endHandleUse to leave. A thread that
    // still holds a use of this handle must end it before withdrawing, or the wait below never
    // ends.
    if (wakeCallers) {
        wakeCallers();
    }
    std::unique_lock lock(registry().mutex);
    // The entry is looked up afresh, since a registration during the wait can rehash the map and
    // invalidate iterators.
    registry().lastUseEnded.wait(lock, [&] {
        const auto entry = entries.find(handle);
        return entry == entries.end() || entry->second.uses == 0;
    });
    entries.erase(handle);
}

std::optional<HandleType> lookupHandle(const void* handle) {
    const std::lock_guard lock(registry().mutex);
    const auto entry = registry().entries.find(handle);
    const bool live = entry != registry().entries.end() && !entry->second.withdrawn;
    return live ? std::optional(entry->second.type) : std::nullopt;
}

bool beginHandleUse(const void* handle, AcceptedTypes accepts) {
    const std::lock_guard lock(registry().mutex);
    const auto entry = registry().entries.find(handle);
    if (entry == registry().entries.end() || entry->second.withdrawn || !accepts(entry->second.type)) {
        return false;
    }
    ++entry->second.uses;
    return true;
}

void endHandleUse(const void* handle) {
    const std::lock_guard lock(registry().mutex);
    // The entry is still there, as a withdrawal erases it only at zero uses.
    Entry& entry = registry().entries.at(handle);
    // With two calls inside, the first to leave makes it 1 and stays silent, and the second makes
    // it 0 and notifies. All waiters are woken because withdrawals of different handles share the
    // condition.
    if (--entry.uses == 0 && entry.withdrawn) {
        registry().lastUseEnded.notifyAll();
    }
}

} // namespace kelcam2
