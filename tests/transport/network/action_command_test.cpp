#include "transport/network/action_command.h"

#include <gmock/gmock.h>

#include <future>

#include "support/started_network.h"
#include "support/test_network.h"
#include "support/wait.h"

namespace kelcam2::test {
namespace {

class ActionCommand : public StartedNetwork {
protected:
    ActionCommand() { getAdapters(); }

    static EvisionStatus send(std::vector<Ipv4> from, std::vector<Ipv4> awaited,
                              std::chrono::milliseconds wait = kPatience) {
        return sendActionCommand({.interfaceAddresses = std::move(from),
                                  .deviceAcknowledges = std::move(awaited),
                                  .groupMask = 1,
                                  .wait = wait});
    }

    TestNetwork network_;
    TestCamera camera_;
};

TEST_F(ActionCommand, CollectsTheAcknowledgesOfCamerasOnSeveralAdapters) {
    network_.addSecondAdapter();
    ASSERT_TRUE(eventually([] { return findAdapter(cam::kSecondHost) != nullptr; }));
    TestCamera slow;
    const TestCamera far({.link = cam::Link::Second});
    slow.inject({.kind = cam::Fault::Delay, .delay = std::chrono::milliseconds(50)});

    EXPECT_EQ(send({cam::kHost, cam::kSecondHost}, {camera_.address(), slow.address(), far.address()}),
              EV_OK);
    EXPECT_EQ(camera_.actionsTaken(), 1U);
    EXPECT_EQ(far.actionsTaken(), 1U);

    EXPECT_EQ(send({cam::kHost, cam::kHost}, {camera_.address(), camera_.address()}), EV_OK);
}

TEST_F(ActionCommand, ReportsMissingAndRefusingAcknowledges) {
    TestCamera late;
    EXPECT_EQ(send({cam::kHost}, {}, {}), EV_OK);
    EXPECT_EQ(send({cam::kHost}, {camera_.address()}, {}), EV_ERR_TIMEOUT);
    EXPECT_EQ(send({cam::kHost}, {camera_.address(), camera_.address()}, kDiscoveryWait), EV_ERR_TIMEOUT);

    camera_.inject({.kind = cam::Fault::Refuse});
    late.inject({.kind = cam::Fault::Delay, .delay = kDiscoveryWait});
    EXPECT_EQ(send({cam::kHost}, {late.address()}), EV_ERR_INVALID_ANSWER);

    camera_.inject({.kind = cam::Fault::Trickle, .delay = std::chrono::milliseconds(1)});
    EXPECT_EQ(send({cam::kHost}, {camera_.address()}, kDiscoveryWait), EV_ERR_TIMEOUT);
}

TEST_F(ActionCommand, ThatSentNothingIsNoSuccess) {
    EXPECT_EQ(send({}, {}), EV_ERR_NO_ADAPTER);
    EXPECT_EQ(send({cam::kSecondHost}, {}), EV_ERR_NO_ADAPTER);

    network_.addSecondAdapter();
    adapter(cam::kSecondHost);
    network_.removeSecondAdapter();
    EXPECT_EQ(send({cam::kSecondHost}, {}), EV_ERR_SEND);
    EXPECT_EQ(send({cam::kHost, cam::kSecondHost}, {camera_.address()}), EV_OK);
}

TEST_F(ActionCommand, SendersOnSeveralThreadsEachGetTheirAcknowledges) {
    std::vector<std::future<void>> senders(3);
    for (auto& sender : senders) {
        sender = std::async(std::launch::async, [address = camera_.address()] {
            for (int round = 0; round < 20; ++round) {
                ASSERT_EQ(send({cam::kHost}, {address}), EV_OK);
            }
        });
    }
}

} // namespace
} // namespace kelcam2::test
