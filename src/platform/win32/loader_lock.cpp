#include "platform/lifetime.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>

namespace kelcam2::platform {

// No call tells this, but every 64-bit Windows points to the lock from the same place of its process block.
// A 32-bit process block has it elsewhere.
static_assert(sizeof(void*) == 8, "the offset of the loader lock holds for 64-bit Windows only");
bool holdsLoaderLock() {
    constexpr std::size_t kLoaderLockOffset = 0x110;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds" // GCC 12 takes the segment offset for an address
    const auto* process = reinterpret_cast<const char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#pragma GCC diagnostic pop
    const auto* lock = *reinterpret_cast<const CRITICAL_SECTION* const*>(process + kLoaderLockOffset);
    return HandleToULong(lock->OwningThread) == GetCurrentThreadId();
}

} // namespace kelcam2::platform
