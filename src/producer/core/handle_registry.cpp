#include "producer/core/handle_registry.h"

#include <mutex>
#include <unordered_map>

#include "platform/lifetime.h"

namespace kelcam2 {
namespace {

struct HandleRegistry {
    std::mutex mutex; // guards the map; no other lock is taken under it
    std::unordered_map<const void*, HandleType> types;
};

HandleRegistry& registry() {
    static platform::ProcessWide<HandleRegistry> instance;
    return *instance;
}

} // namespace

void registerHandle(const void* handle, HandleType type) {
    const std::lock_guard lock(registry().mutex);
    registry().types[handle] = type;
}

void unregisterHandle(const void* handle) {
    const std::lock_guard lock(registry().mutex);
    registry().types.erase(handle);
}

std::optional<HandleType> lookupHandle(const void* handle) {
    const std::lock_guard lock(registry().mutex);
    const auto entry = registry().types.find(handle);
    return entry != registry().types.end() ? std::optional(entry->second) : std::nullopt;
}

} // namespace kelcam2
