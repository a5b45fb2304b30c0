// A fixture for tests that use the transport directly: the network layer runs around each case.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "support/temp_folder.h"
#include "support/test_camera.h"
#include "transport/gvcp/device.h"
#include "transport/network/adapter_list.h"
#include "transport/network/network.h"

namespace kelcam2::test {

// A discovery always waits this long, so it is no more than a busy machine needs.
inline constexpr std::chrono::milliseconds kDiscoveryWait{700};

class StartedNetwork : public ::testing::Test {
protected:
    StartedNetwork() { EXPECT_EQ(startNetwork(folder_.path()), EV_OK); }
    ~StartedNetwork() override { shutdownNetwork(); }

    // Refreshes the list, and finds the adapter whose first address this is; null when there is none.
    static std::shared_ptr<NetworkAdapter> findAdapter(Ipv4 address) {
        for (const auto& candidate : getAdapters()) {
            if (candidate->getIpAndMask(0).value_or(IpAndMask{}).ip == address) {
                return candidate;
            }
        }
        return nullptr;
    }

    static std::shared_ptr<NetworkAdapter> adapter(Ipv4 address = cam::kHost) {
        auto found = findAdapter(address);
        if (!found) {
            throw std::runtime_error("no adapter has this address");
        }
        return found;
    }

    static std::shared_ptr<EvisionDevice> clientOf(const TestCamera& camera) {
        auto client = adapter()->rediscover(camera.address(), std::chrono::seconds(30));
        if (!client) {
            throw std::runtime_error("the camera does not answer");
        }
        return client;
    }

    TempFolder folder_;
};

} // namespace kelcam2::test
