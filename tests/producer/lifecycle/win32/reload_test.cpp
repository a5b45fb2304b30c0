#include <windows.h>

#include "producer/lifecycle/process_state.h"
#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

DWORD lowestFreeTlsIndex() {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}

using Reload = ConsumerTest;

// A process has about a thousand TLS indices, and the runtime aborts when it gets none.
TEST_F(Reload, TheRuntimeGivesBackItsTlsIndexAndItsMemoryReserve) {
    constexpr std::size_t kLessThanOneReserve = 64 << 10;
    openInterface();
    unload();
    const DWORD index = lowestFreeTlsIndex();
    const std::size_t heap = heapBytesInUse();

    for (int round = 0; round < 3; ++round) {
        load();
        openInterface();
        unload();
    }

    EXPECT_EQ(lowestFreeTlsIndex(), index);
    EXPECT_LT(heapBytesInUse(), heap + kLessThanOneReserve);
}

} // namespace
} // namespace kelcam2::test
