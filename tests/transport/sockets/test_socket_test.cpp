#include "transport/sockets/socket_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using TestSource = SocketFixture;

constexpr Endpoint kCamera{kLoopbackAddress, cam::kControlPort};

TEST_F(TestSource, StreamsBlackImagesNoFasterThanThirtyASecond) {
    const platform::Deadline twoPeriods(66ms);
    const auto socket = make(kCamera, SocketType::Test);
    const auto nextPacket = [&] {
        Datagram datagram;
        EXPECT_EQ(socket->recv(0ms, datagram), EV_OK);
        EXPECT_EQ(datagram.sender, kCamera);
        return copyOf(datagram.bytes);
    };
    for (std::uint8_t block = 1; block <= 2; ++block) {
        // clang-format off
        ASSERT_EQ(nextPacket(), (ByteVector{0, 0, 0, block, 1, 0, 0, 0,  0, 0, 0, 1,
                                            0x00, 0x00, 0x43, 0xB2, 0x29, 0x5B, 0x7E, 0x80,  1, 8, 0, 1,
                                            0, 0, 0x0F, 0xA0,  0, 0, 0x0B, 0xB8,
                                            0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0}));
        // clang-format on
        for (std::uint16_t id = 1; id <= 1338; ++id) {
            ByteVector expected{0, 0, 0, block, 3, 0, 0, 0};
            writeBig<std::uint16_t>(expected, 6, id);
            expected.resize(id < 1338 ? 8972 : 5160);
            ASSERT_EQ(nextPacket(), expected);
        }
        ASSERT_EQ(nextPacket(), (ByteVector{0, 0, 0, block, 2, 0, 0x05, 0x3B, 0, 0, 0, 1, 0, 0, 0x0B, 0xB8}));
    }
    EXPECT_TRUE(twoPeriods.passed());
}

TEST_F(TestSource, BroadcastsGoToTheLoopbackCameraWhoseAnswersComeBack) {
    const auto camera = makeBound(kCamera, {kLoopbackAddress, 4000});
    const auto socket = makeBound({kLoopbackAddress, 4000}, {kAnyAddress, 9}, SocketType::Test);
    socket->drain();
    EXPECT_EQ(socket->sendBroadcast(cam::kHost | ~cam::kMask, ByteVector{1}), EV_OK);
    EXPECT_EQ(next(*camera), ByteVector{1});
    ASSERT_EQ(camera->send(ByteVector{2}), EV_OK);
    EXPECT_EQ(next(*socket), ByteVector{2});
}

} // namespace
} // namespace kelcam2::test
