#include "transport/network/force_ip.h"

#include <gmock/gmock.h>

#include "support/started_network.h"
#include "support/test_network.h"
#include "transport/address_text.h"

namespace kelcam2::test {
namespace {

using testing::SizeIs;

constexpr Ipv4 kForeign = cam::ip(172, 16, 0, 3);
constexpr Ipv4 kForced = cam::ip(192, 0, 2, 50);
constexpr Ipv4 kGateway = cam::ip(192, 0, 2, 254);

class ForceIp : public StartedNetwork {
protected:
    EvisionStatus force() {
        return forceIp(adapterIndex_, macFromNumber(camera_.mac()), kForced, cam::kMask, kGateway);
    }

    const std::uint32_t adapterIndex_ = adapter()->getIndex();
    TestCamera camera_{{.address = kForeign}};
};

TEST_F(ForceIp, BringsADiscoveredCameraFromAForeignSubnetWithinReach) {
    const std::array<TestCamera, 2> others;
    std::vector<Ipv4> found;
    for (const auto& client : adapter()->findDevices(kDiscoveryWait)) {
        found.push_back(client->getIp());
    }
    EXPECT_THAT(found, testing::UnorderedElementsAre(kForeign, others[0].address(), others[1].address()));

    EXPECT_EQ(force(), EV_OK);
    EXPECT_THAT(camera_.commands(cam::kDiscovery), SizeIs(1));

    std::uint32_t gateway = 0;
    EXPECT_EQ(camera_.address(), kForced);
    EXPECT_EQ(clientOf(camera_)->readReg(cam::kCurrentGateway, gateway), EV_OK);
    EXPECT_EQ(gateway, kGateway);
}

TEST_F(ForceIp, GivesTheStatusOfTheFinalAcknowledgeWithItsId) {
    const std::pair<AnswerFault, EvisionStatus> cases[] = {
        {{.kind = cam::Fault::Refuse, .status = cam::kAccessDenied}, EV_DEVICE_ACCESS_DENIED},
        {{.kind = cam::Fault::WrongAnswerCode}, EV_ERR_INVALID_ANSWER},
        {{.kind = cam::Fault::StaleAnswerFirst}, EV_OK},
        {{.kind = cam::Fault::Pending}, EV_OK},
    };
    for (const auto& [fault, status] : cases) {
        camera_.inject(fault);
        EXPECT_EQ(force(), status) << "fault " << static_cast<int>(fault.kind);
    }
    EXPECT_THAT(camera_.commands(), SizeIs(std::size(cases)));
}

TEST_F(ForceIp, WithoutAcknowledgeIsVerifiedByDiscoveryEvenAmidStrayDatagrams) {
    camera_.inject({.kind = cam::Fault::Trickle, .opcode = cam::kForceIp});

    EXPECT_EQ(force(), EV_OK);
    EXPECT_THAT(camera_.commands(cam::kDiscovery), testing::Not(testing::IsEmpty()));
}

TEST_F(ForceIp, TimesOutAfterThreeTriesWhenOnlyAnotherCameraShowsTheAddress) {
    const TestCamera other({.address = kForced, .gateway = kGateway});
    camera_.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways, .opcode = cam::kForceIp});

    EXPECT_EQ(force(), EV_ERR_TIMEOUT);
    EXPECT_THAT(camera_.commands(cam::kForceIp), SizeIs(3));
}

TEST_F(ForceIp, NeedsAnAddressThatTheAdapterStillHas) {
    TestNetwork network;
    EXPECT_EQ(forceIp(adapterIndex_ + 100, {}, kForced, cam::kMask, kGateway), EV_ERR_NO_ADAPTER);

    network.removeHostAddress(cam::kHost);
    EXPECT_EQ(force(), EV_ERR_NO_ADAPTER);

    network.addHostAddress(cam::ip(192, 0, 2, 20));
    EXPECT_EQ(force(), EV_OK);
}

} // namespace
} // namespace kelcam2::test
