#include <gmock/gmock.h>

#include <thread>

#include "support/scoped_setting.h"
#include "support/test_network.h"
#include "transport/gvcp/acquisition.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Counts what the channel hands it. A datagram that starts with kPoison makes it throw.
class CountingHandler final : public EvisionStreamHandler {
public:
    static constexpr std::uint8_t kPoison = 0xEE;

    CountingHandler() : EvisionStreamHandler({}) {}

    std::uint32_t getHeaderOverhead() const override { return 0; }
    void setContext(const StreamContext& context) override { sender = context.sender; }
    void processPacket(Bytes datagram) override {
        if (datagram.empty()) {
            ++emptyCalls;
        } else if (datagram[0] == kPoison) {
            throw std::bad_alloc();
        } else {
            bytes += datagram.size();
        }
    }

    std::atomic<ResendSender*> sender = nullptr;
    std::atomic<std::size_t> bytes = 0;
    std::atomic<std::size_t> emptyCalls = 0;
};

class StreamChannelTest : public testing::Test {
protected:
    void start(EvisionStreamHandler& handler) {
        ASSERT_EQ(device_->openStreamChannel(0, SocketType::Plain), EV_OK);
        ASSERT_EQ(device_->attachStreamHandler(0, handler), EV_OK);
    }

    cam::Peer channel() const {
        return {cam::kHost, static_cast<std::uint16_t>(camera_.peek(cam::kStreamPort))};
    }

    CountingHandler handler_;
    CountingHandler otherHandler_;
    TestCamera camera_{smallImages(2)};
    std::shared_ptr<EvisionDevice> device_ = takeControl(camera_);
};

TEST_F(StreamChannelTest, ImagesArriveByteForByteAndInOrderInBothIdModes) {
    {
        Acquisition acquisition(camera_, *device_);
        ASSERT_EQ(acquisition.start(), EV_OK);
        camera_.configureStream({.nextBlockId = kHighFirstId});
        camera_.sendImages(2);
        camera_.configureStream({.nextBlockId = 65533});
        camera_.sendImages(6);
        EXPECT_THAT(acquisition.images(8),
                    ElementsAre(kHighFirstId, kHighFirstId + 1, 65533, 65534, 65535, 1, 2, 3));
    }
    camera_.poke(cam::kStreamConfiguration, cam::kLongIdsEnabled);
    Acquisition acquisition(camera_, *device_);
    ASSERT_EQ(acquisition.start(), EV_OK);
    camera_.configureStream({.nextBlockId = 0xFFFF'FFFD});
    camera_.sendImages(6);
    EXPECT_EQ(acquisition.images(6), idsFrom(0xFFFF'FFFD, 6));
}

TEST_F(StreamChannelTest, TwoChannelsStreamAtOnceAndEachGetsItsLostPacketsResent) {
    Acquisition first(camera_, *device_, 0);
    Acquisition second(camera_, *device_, 1);
    ASSERT_EQ(first.start(), EV_OK);
    camera_.configureStream({.nextBlockId = 100}, 1);
    camera_.sendPartialImage({.without = {2}}, 0);

    // As when a second data stream opens.
    std::uint32_t size = 0;
    EXPECT_EQ(device_->testPacketSize(size, 9000), EV_OK);
    ASSERT_EQ(second.start(), EV_OK);

    camera_.sendPartialImage({.without = {3}}, 1);
    camera_.sendImages(2, 0);
    camera_.sendImages(2, 1);
    EXPECT_EQ(first.images(3), idsFrom(1, 3));
    EXPECT_EQ(second.images(3), idsFrom(100, 3));
}

TEST_F(StreamChannelTest, JoinsAMulticastGroupOnTheCamerasPortOrOnTheLastOne) {
    camera_.poke(cam::kStreamDestination, cam::ip(239, 1, 2, 3));
    std::vector<std::uint32_t> ports;
    for (const std::uint32_t presetPort : {0, 0, 42000}) {
        camera_.poke(cam::kStreamPort, presetPort);
        camera_.clearLogs();
        Acquisition acquisition(camera_, *device_);
        ASSERT_EQ(acquisition.start(), EV_OK);
        camera_.configureStream({.nextBlockId = 1});
        camera_.sendImages(2);
        EXPECT_EQ(acquisition.images(2), idsFrom(1, 2));
        EXPECT_THAT(camera_.writesTo(cam::kStreamDestination), IsEmpty());
        EXPECT_EQ(camera_.writesTo(cam::kStreamPort).size(), presetPort == 0 ? 1U : 0U);
        ports.push_back(channel().port);
    }
    EXPECT_THAT(ports, ElementsAre(60001, 60001, 42000));
}

TEST_F(StreamChannelTest, TheThreadEndsAtTheAcquireLimitEvenBeforeAttachingReturns) {
    Acquisition acquisition(camera_, *device_);
    acquisition.handler().setAcquireLimit(2);
    camera_.startStreaming();
    camera_.inject(
        {.kind = cam::Fault::Delay, .opcode = cam::kWriteReg, .address = cam::kStreamPort, .delay = 200ms});
    ASSERT_EQ(acquisition.start(), EV_OK);
    ASSERT_TRUE(eventually([&] { return camera_.counts().blocks > 4; }));
    EXPECT_EQ(acquisition.images(2), idsFrom(1, 2));
    EXPECT_EQ(device_->closeStreamChannel(0), EV_OK);

    handler_.setAcquireLimit(0);
    start(handler_);
    EXPECT_EQ(device_->closeStreamChannel(0), EV_OK);
    EXPECT_EQ(handler_.bytes + handler_.emptyCalls, 0U);
}

TEST_F(StreamChannelTest, RefusesWhatIsOutOfTurnAndLeavesNoHandlerWithTheClient) {
    EXPECT_EQ(device_->openStreamChannel(2, SocketType::Plain), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(device_->openStreamChannel(0, SocketType::Filter), EV_ERR_NOT_AVAILABLE);
    camera_.inject({.kind = cam::Fault::Refuse,
                    .opcode = cam::kWriteReg,
                    .address = cam::kStreamDestination,
                    .status = cam::kAccessDenied});
    EXPECT_EQ(device_->openStreamChannel(0, SocketType::Plain), EV_DEVICE_ACCESS_DENIED);
    EXPECT_EQ(device_->attachStreamHandler(0, handler_), EV_ERR_CHANNEL_NOT_FOUND);
    EXPECT_EQ(device_->closeStreamChannel(0), EV_ERR_CHANNEL_NOT_FOUND);
    EXPECT_THAT(camera_.writesTo(cam::kStreamPort), ElementsAre(0));

    start(handler_);
    EXPECT_EQ(handler_.sender, device_.get());
    EXPECT_EQ(device_->openStreamChannel(0, SocketType::Plain), EV_ERR_CHANNEL_OPEN);
    EXPECT_EQ(device_->attachStreamHandler(0, handler_), EV_ERR_HANDLER_ATTACHED);
    EXPECT_EQ(device_->detachStreamHandler(0, otherHandler_), EV_ERR_OTHER_HANDLER);

    EXPECT_EQ(device_->attachStreamHandler(0, otherHandler_), EV_OK);
    EXPECT_EQ(handler_.sender, nullptr);
    camera_.sendRaw({1});
    EXPECT_TRUE(eventually([&] { return otherHandler_.bytes == 1; }));
    EXPECT_EQ(device_->detachStreamHandler(0, otherHandler_), EV_OK);
    EXPECT_EQ(otherHandler_.sender, nullptr);

    // Waiting out this time-out would outlast the test.
    handler_.setReceiveTimeout(3'600'000);
    EXPECT_EQ(device_->attachStreamHandler(0, handler_), EV_OK);
    camera_.sendRaw({1});
    EXPECT_TRUE(eventually([&] { return handler_.bytes == 1; }));
    EXPECT_EQ(device_->closeStreamChannel(0), EV_OK);
    EXPECT_EQ(handler_.sender, nullptr);
    EXPECT_EQ(camera_.peek(cam::kStreamPort), 0U);
}

// The receiver parses no other mode that a channel may offer, so opening switches on no other.
TEST_F(StreamChannelTest, OpeningSwitchesOnExtendedChunksAloneAndKeepsTheCamerasOtherSettings) {
    constexpr std::uint32_t kExtendedChunks = 0x1;
    constexpr std::uint32_t kOtherModes = 0x1E;
    constexpr std::uint32_t kCamerasOwn = 0x100;
    const struct {
        std::uint32_t capability, before, after;
        std::size_t writes;
    } cases[] = {
        {kOtherModes | kExtendedChunks, kCamerasOwn, kCamerasOwn | kExtendedChunks, 1},
        {kOtherModes, kCamerasOwn, kCamerasOwn, 0},
        {kExtendedChunks, kExtendedChunks, kExtendedChunks, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        camera_.poke(cam::kChannelCapability, test.capability);
        camera_.poke(cam::kChannelConfiguration, test.before);
        camera_.clearLogs();
        ASSERT_EQ(device_->openStreamChannel(0, SocketType::Plain), EV_OK);
        EXPECT_EQ(camera_.peek(cam::kChannelConfiguration), test.after);
        EXPECT_EQ(camera_.writesTo(cam::kChannelConfiguration).size(), test.writes);
        EXPECT_EQ(device_->closeStreamChannel(0), EV_OK);
    }
}

TEST_F(StreamChannelTest, OutlivesStrangersAndExceptionsAndDoesNotSpin) {
    handler_.setReceiveTimeout(0);
    const auto begin = std::chrono::steady_clock::now();
    start(handler_);

    TestNetwork().send({.to = channel(), .bytes = std::vector<std::uint8_t>(100)});
    camera_.sendRaw({CountingHandler::kPoison});
    camera_.sendRaw({1, 2, 3});
    EXPECT_TRUE(eventually([&] { return handler_.bytes > 0 && handler_.emptyCalls > 100; }));
    EXPECT_EQ(device_->closeStreamChannel(0), EV_OK);
    EXPECT_EQ(handler_.bytes, 3U);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 50ms);
}

TEST_F(StreamChannelTest, ADatagramFromAnotherAddressCountsAsAReceiveThatBroughtNothing) {
    handler_.setReceiveTimeout(600'000); // so that no wait ends empty
    start(handler_);
    for (int stray = 0; stray < 3; ++stray) {
        TestNetwork().send({.to = channel(), .bytes = std::vector<std::uint8_t>(100)});
    }
    camera_.sendRaw({1, 2, 3});
    EXPECT_TRUE(eventually([&] { return handler_.bytes == 3 && handler_.emptyCalls == 3; }));
    EXPECT_EQ(device_->closeStreamChannel(0), EV_OK);
    EXPECT_EQ(handler_.emptyCalls, 3U);
}

TEST_F(StreamChannelTest, SendsKeepAlivesWhetherOrNotPacketsCome) {
    const ScopedSetting interval(settings.streamChannelSendInterval, 0);
    start(handler_);
    ASSERT_TRUE(eventually([&] { return handler_.emptyCalls > 25 && !camera_.keepAlives().empty(); }));
    ASSERT_EQ(camera_.keepAlives().size(), 1U);
    EXPECT_EQ(readBig<std::uint32_t>(camera_.keepAlives()[0].bytes, 0), camera_.peek(cam::kStreamSourcePort));

    settings.streamChannelSendInterval = 1;
    ASSERT_TRUE(eventually([&] { return camera_.keepAlives().size() >= 3; }));
    const auto keepAlives = camera_.keepAlives();
    EXPECT_EQ(keepAlives[1].sender, channel());
    EXPECT_THAT(
        readLittle<std::uint32_t>(keepAlives[2].bytes, 0) - readLittle<std::uint32_t>(keepAlives[1].bytes, 0),
        testing::AllOf(testing::Ge(1U), testing::Lt(256U)));

    // Slow and steady: no receive times out.
    handler_.setReceiveTimeout(500);
    TestNetwork network;
    network.startTrickle({.from = {camera_.address(), 20000}, .to = channel(), .bytes = {1}}, 100ms);
    ASSERT_TRUE(eventually([&] { return handler_.bytes > 1; }));
    camera_.clearLogs();
    EXPECT_TRUE(eventually([&] { return !camera_.keepAlives().empty(); }));
}

TEST_F(StreamChannelTest, AllChannelsCanBeClosedWhileOthersOpenAndCloseThem) {
    camera_.startStreaming();
    const auto cycle = [this](std::uint32_t index, CountingHandler& handler) {
        for (int i = 0; i < 30; ++i) {
            // Any step may fail while the other thread closes everything; only the handler's end counts.
            (void)device_->writeCCP(cam::kControl);
            (void)device_->openStreamChannel(index, SocketType::Plain);
            (void)device_->attachStreamHandler(index, handler);
            (void)device_->closeStreamChannel(index);
            EXPECT_EQ(handler.sender, nullptr);
        }
    };
    const std::jthread closer([this](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            device_->closeAllChannels();
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread other(cycle, 1, std::ref(otherHandler_));
    cycle(0, handler_);
    other.join();
}

TEST(TestInterfaceStream, ReachesTheHandlerWithoutTheNetwork) {
    CountingHandler handler;
    TestCamera camera({.link = cam::Link::Loopback});
    const auto device = takeControl(camera);
    ASSERT_EQ(device->openStreamChannel(0, SocketType::Test), EV_OK);
    ASSERT_EQ(device->attachStreamHandler(0, handler), EV_OK);
    EXPECT_TRUE(eventually([&] { return handler.bytes > 4000 * 3000; }));
}

} // namespace
} // namespace kelcam2::test
