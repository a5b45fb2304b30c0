// The record of which addresses are live objects, and of what kind. A GenTL handle is the address of
// its object, so a stale or foreign one is refused here before anything dereferences it.
#pragma once

#include <optional>

namespace kelcam2 {

enum class HandleType { System, Interface, Device, RemoteDevice, Stream, Buffer, Event };

void registerHandle(const void* handle, HandleType type);
void unregisterHandle(const void* handle);

// Says what the object was at the time of the call; keeping it alive is the caller's affair.
std::optional<HandleType> lookupHandle(const void* handle);

} // namespace kelcam2
