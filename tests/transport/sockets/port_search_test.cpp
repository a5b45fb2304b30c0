#include "transport/sockets/port_search.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace kelcam2::test {
namespace {

using platform::BindOutcome;

TEST(PortSearch, GoesOnOnlyPastPortsThatAreTaken) {
    constexpr std::size_t kWholeRange = kUnicastPorts.last - kUnicastPorts.first + 1;
    const struct {
        std::vector<BindOutcome> first; // the outcomes of the first ports; every later port is taken
        BindOutcome answer;
        std::size_t tried;
    } cases[] = {
        {{BindOutcome::Bound}, BindOutcome::Bound, 1},
        {{BindOutcome::PortTaken, BindOutcome::PortTaken, BindOutcome::Bound}, BindOutcome::Bound, 3},
        {{BindOutcome::Failed}, BindOutcome::Failed, 1}, // as when the host no longer has the address
        {{BindOutcome::PortTaken, BindOutcome::Failed, BindOutcome::Bound}, BindOutcome::Failed, 2},
        {{}, BindOutcome::PortTaken, kWholeRange},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        std::vector<std::uint16_t> tried;
        const auto take = [&](std::uint16_t port) {
            tried.push_back(port);
            const std::size_t index = tried.size() - 1;
            return platform::BindResult{index < test.first.size() ? test.first[index]
                                                                  : BindOutcome::PortTaken};
        };
        EXPECT_EQ(takeFirstFree(kUnicastPorts, take).outcome, test.answer);

        std::vector<std::uint16_t> inOrder(test.tried);
        std::iota(inOrder.begin(), inOrder.end(), kUnicastPorts.first);
        EXPECT_EQ(tried, inOrder);
    }
}

TEST(PortSearch, EndsWithTheLastPortOfTheWholeRange) {
    for (const PortRange range : {PortRange{65534, 65535}, PortRange{65535, 65535}, PortRange{0, 0}}) {
        SCOPED_TRACE(range.first);
        std::vector<std::uint16_t> tried;
        // Every port is taken; a search that went round again would try a port twice and be stopped.
        const auto take = [&](std::uint16_t port) {
            const bool again = std::ranges::count(tried, port) != 0;
            tried.push_back(port);
            return platform::BindResult{again ? BindOutcome::Failed : BindOutcome::PortTaken};
        };
        EXPECT_EQ(takeFirstFree(range, take).outcome, BindOutcome::PortTaken);
        EXPECT_EQ(tried.size(), std::size_t{range.last - range.first + 1U});
    }
}

} // namespace
} // namespace kelcam2::test
