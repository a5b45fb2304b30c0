/*
 * Counts threads and descriptors by listing folders in /proc, and asks the allocator for the heap
 * in use. Each call reads the state afresh, so callers compare two results.
 */
#include "producer/lifecycle/process_state.h"

#include <malloc.h>

#include <sstream>

#include "support/temp_folder.h"

// There when a sanitizer has replaced the allocator.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

namespace kelcam2::test {
namespace {

std::size_t entriesOf(const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

} // namespace

std::size_t threadCount() {
    return entriesOf("/proc/self/task");
}

std::size_t endingThreadCount() {
    constexpr unsigned long kExiting = 0x4; // PF_EXITING: the thread has begun to end
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // After the name in parentheses: the state, five numbers, and the flags.
        const std::string stat = readFile(task.path() / "stat");
        // The name may itself contain a parenthesis, so only the last one ends it.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue; // gone already
        }
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string skipped;
        unsigned long flags = 0;
        for (int field = 0; field < 6; ++field) {
            fields >> skipped;
        }
        fields >> flags;
        count += (flags & kExiting) != 0 ? 1 : 0;
    }
    return count;
}

std::size_t descriptorCount() {
    // The descriptor that lists the folder is counted too, in every call alike, so differences
    // stay right.
    return entriesOf("/proc/self/fd");
}

std::size_t handleCount() {
    return descriptorCount();
}

std::size_t heapBytesInUse() {
    // A weak symbol that nothing defines has a null address.
    if (__sanitizer_get_current_allocated_bytes != nullptr) {
        return __sanitizer_get_current_allocated_bytes();
    }
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that malloc maps on their own are missing from the first number, so the second
    // adds them.
    return heap.uordblks + heap.hblkhd;
}

bool isMapped(const std::filesystem::path& library) {
    return readFile("/proc/self/maps").find(library.native()) != std::string::npos;
}

} // namespace kelcam2::test
