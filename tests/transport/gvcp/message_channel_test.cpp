#include <gmock/gmock.h>

#include <thread>

#include "support/scoped_setting.h"
#include "support/test_network.h"
#include "transport/gvcp/connect.h"

namespace kelcam2::test {
namespace {

using testing::ElementsAre;

class MessageChannelTest : public testing::Test {
protected:
    // The status of the first receive that does not time out.
    EvisionStatus receive() {
        EvisionStatus status = EV_ERR_TIMEOUT;
        EXPECT_TRUE(eventually([&] {
            std::size_t size = 0;
            packet_.resize(600);
            status = device_->receiveMessage(packet_, size);
            packet_.resize(size);
            return status != EV_ERR_TIMEOUT;
        }));
        return status;
    }

    void expectEventArrives(const CameraEvent& event = {}) {
        const auto sent = camera_.sendEvent(event);
        EXPECT_EQ(receive(), EV_OK);
        EXPECT_EQ(packet_, sent);
    }

    cam::Peer channel() const {
        return {cam::kHost, static_cast<std::uint16_t>(camera_.peek(cam::kMessagePort))};
    }

    TestCamera camera_;
    std::shared_ptr<EvisionDevice> device_ = takeControl(camera_);
    std::vector<std::uint8_t> packet_;
};

TEST_F(MessageChannelTest, DeliversEachEventOnceAndAcknowledgesItsRepeats) {
    ASSERT_EQ(device_->openMessageChannel(10, 2), EV_OK);
    EXPECT_EQ(camera_.peek(cam::kMessageTimeout), 10U);
    EXPECT_EQ(camera_.peek(cam::kMessageRetries), 2U);

    expectEventArrives({.wantsAcknowledge = false, .requestId = 6});
    expectEventArrives({.requestId = 7});
    camera_.sendEvent({.requestId = 7});
    EXPECT_EQ(receive(), EV_DEVICE_NO_MESSAGE);
    expectEventArrives({.data = {1, 2, 3, 4}, .requestId = 8});

    ASSERT_TRUE(eventually([&] { return camera_.eventAcknowledges().size() >= 3; }));
    const ReceivedEventAcknowledge seventh{.answer = cam::kEvent + 1, .id = 7};
    EXPECT_THAT(
        camera_.eventAcknowledges(),
        ElementsAre(seventh, seventh, ReceivedEventAcknowledge{.answer = cam::kEventData + 1, .id = 8}));

    // After reopening, the same id is a new event.
    ASSERT_EQ(device_->openMessageChannel(10, 2), EV_OK);
    expectEventArrives({.requestId = 8});

    EXPECT_EQ(device_->closeMessageChannel(), EV_OK);
    EXPECT_EQ(camera_.peek(cam::kMessagePort), 0U);
    EXPECT_EQ(device_->closeMessageChannel(), EV_ERR_NOT_CONNECTED);
}

TEST_F(MessageChannelTest, NeitherDeliversNorAcknowledgesMalformedAndForeignPackets) {
    ASSERT_EQ(device_->openMessageChannel(10, 2), EV_OK);
    const std::vector<std::uint8_t> malformed[] = {{0x42, 0x01, 0x00, 0xC0, 0, 0, 0},
                                                   {0x43, 0x01, 0x00, 0xC0, 0, 0, 0, 1},
                                                   {0x42, 0x01, 0x00, 0xC0, 0, 16, 0, 2}};
    for (const auto& bytes : malformed) {
        camera_.sendRaw(bytes, cam::kMessageChannel);
        EXPECT_EQ(receive(), EV_DEVICE_NO_MESSAGE);
    }
    TestNetwork().send({.to = channel(), .bytes = {0x42, 0x01, 0x00, 0xC0, 0, 0, 0, 9}});

    expectEventArrives({.requestId = 9});
    ASSERT_TRUE(eventually([&] { return !camera_.eventAcknowledges().empty(); }));
    EXPECT_THAT(camera_.eventAcknowledges(),
                ElementsAre(ReceivedEventAcknowledge{.answer = cam::kEvent + 1, .id = 9}));
}

TEST_F(MessageChannelTest, ListensWhereTheCameraAlreadySends) {
    camera_.poke(cam::kMessageDestination, cam::ip(239, 1, 2, 3));
    camera_.poke(cam::kMessagePort, 42000);
    ASSERT_EQ(device_->openMessageChannel(10, 2), EV_OK);
    EXPECT_THAT(camera_.commands(cam::kWriteReg), testing::IsEmpty());
    expectEventArrives();
}

TEST_F(MessageChannelTest, AFailedOpenLeavesItClosed) {
    camera_.inject(
        {.kind = cam::Fault::Refuse, .address = cam::kMessageRetries, .status = cam::kAccessDenied});
    EXPECT_EQ(device_->openMessageChannel(10, 2), EV_DEVICE_ACCESS_DENIED);
    EXPECT_EQ(camera_.peek(cam::kMessagePort), 0U);
    std::size_t size = 0;
    EXPECT_EQ(device_->receiveMessage(packet_, size), EV_ERR_NOT_CONNECTED);
}

TEST_F(MessageChannelTest, OpensClosesAndSendsKeepAlivesWhileAThreadReceives) {
    const ScopedSetting interval(settings.messageChannelSendInterval, 1);
    const std::jthread receiver([this](const std::stop_token& stop) {
        std::array<std::uint8_t, 600> buffer{};
        for (std::size_t size = 0; !stop.stop_requested();) {
            // It only has to be inside a receive while the channel opens and closes.
            (void)device_->receiveMessage(buffer, size);
        }
    });
    ASSERT_EQ(device_->openMessageChannel(10, 2), EV_OK);

    ASSERT_TRUE(eventually([&] { return camera_.keepAlives(cam::kMessageChannel).size() >= 2; }));
    const auto keepAlives = camera_.keepAlives(cam::kMessageChannel);
    EXPECT_EQ(readBig<std::uint32_t>(keepAlives[0].bytes, 0), camera_.peek(cam::kMessageSourcePort));
    EXPECT_EQ(keepAlives[1].sender, channel());

    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(device_->closeMessageChannel(), EV_OK);
        ASSERT_EQ(device_->openMessageChannel(10, 2), EV_OK);
    }
}

} // namespace
} // namespace kelcam2::test
