// What this process holds, as the operating system sees it.
#pragma once

#include <cstddef>
#include <filesystem>

namespace kelcam2::test {

std::size_t threadCount();
// Those still listed that have ended or are ending: a joined thread can be listed a moment longer.
std::size_t endingThreadCount();
// Open files and sockets.
std::size_t descriptorCount();
// On Windows also events, threads and the like. A mutex gets an event when it is first contended.
std::size_t handleCount();
std::size_t heapBytesInUse();
bool isMapped(const std::filesystem::path& library);

} // namespace kelcam2::test
