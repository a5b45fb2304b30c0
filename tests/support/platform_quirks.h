// What a test has to allow for on one platform and not the other. The Windows build's tests run under Wine.
#pragma once

namespace kelcam2::test {

// Wine goes on listing an adapter that was removed while the process ran, under its old index and without
// an address. On Linux the list is the test network's host0 and what the test itself adds.
inline constexpr bool kRemovedAdaptersStayListed = KELCAM2_TESTS_UNDER_WINE != 0;

} // namespace kelcam2::test
