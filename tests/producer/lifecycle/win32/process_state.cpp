#include "producer/lifecycle/process_state.h"

#include <malloc.h>
#include <windows.h>

#include <tlhelp32.h>

namespace kelcam2::test {
namespace {

// Wine does not count handles, but it hands out the lowest free multiple of four, so past a long run of
// free ones there are none. A process that has run many tests has many.
std::size_t countHandles(bool (*matches)(HANDLE)) {
    constexpr std::uintptr_t kFreeRun = 4 * 256; // each handle costs a call to the Wine server
    std::size_t count = 0;
    for (std::uintptr_t handle = 4, lastUsed = 0; handle <= lastUsed + kFreeRun; handle += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != 0) {
            lastUsed = handle;
            count += matches(reinterpret_cast<HANDLE>(handle)) ? 1 : 0;
        }
    }
    return count;
}

// Those of this process in a snapshot.
std::size_t countThreads(bool (*matches)(DWORD)) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{.dwSize = sizeof thread};
    std::size_t count = 0;
    for (BOOL found = Thread32First(snapshot, &thread); found != 0; found = Thread32Next(snapshot, &thread)) {
        count += thread.th32OwnerProcessID == GetCurrentProcessId() && matches(thread.th32ThreadID) ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

} // namespace

std::size_t threadCount() {
    return countThreads([](DWORD /*id*/) { return true; });
}

std::size_t endingThreadCount() {
    return countThreads([](DWORD id) {
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        if (thread == nullptr) {
            return true; // gone since the snapshot
        }
        const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        CloseHandle(thread);
        return ended;
    });
}

std::size_t descriptorCount() {
    return countHandles([](HANDLE handle) { return GetFileType(handle) != FILE_TYPE_UNKNOWN; });
}

std::size_t handleCount() {
    return countHandles([](HANDLE handle) {
        DWORD flags = 0;
        return GetHandleInformation(handle, &flags) != 0;
    });
}

std::size_t heapBytesInUse() {
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    std::size_t bytes = 0;
    HeapLock(heap);
    for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry) != 0;) {
        bytes += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 ? entry.cbData : 0;
    }
    HeapUnlock(heap);
    return bytes;
}

bool isMapped(const std::filesystem::path& library) {
    return GetModuleHandleW(library.filename().c_str()) != nullptr;
}

} // namespace kelcam2::test
