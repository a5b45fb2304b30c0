#include "transport/sockets/filter_socket.h"

#include "support/drivers/stand_in_driver.h"
#include "support/temp_folder.h"
#include "transport/gvsp/block.h"
#include "transport/sockets/filter_drivers.h"
#include "transport/sockets/socket_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using enum DriverFunction;
using Field = DriverImageInfo::Field;
using testing::ElementsAre;

constexpr Endpoint kHere{kLoopbackAddress, 0x1234};
constexpr Endpoint kCamera{kLoopbackAddress, 4001};

template <DriverKind Kind>
class DriverFixture : public SocketFixture {
protected:
    DriverFixture() {
        createFilterConnectors(folder_.path());
        owner_ = makeBound(kHere, kCamera, SocketType::Filter);
    }
    ~DriverFixture() override {
        owner_.reset();
        destroyFilterConnectors();
    }

    FilterSocket& socket() { return dynamic_cast<FilterSocket&>(*owner_); }

    TempFolder folder_;
    StandInDriver driver_{Kind, folder_.path()};
    std::unique_ptr<CommonSocketInterface> camera_ = makeBound(kCamera, kHere);
    std::unique_ptr<CommonSocketInterface> owner_;
};

using PerformanceDriver = DriverFixture<DriverKind::Performance>;

TEST_F(PerformanceDriver, DeliversTheCamerasPacketsUntilTheSocketGoes) {
    ASSERT_EQ(socket().openPacketStream(1472, 5000), EV_OK);
    EXPECT_THAT(driver_.calls(OpenStream).at(0).arguments, ElementsAre(0x0100007F, 0x3412, 1472, 5000));

    Datagram datagram;
    EXPECT_EQ(socket().recv(1ms, datagram), EV_ERR_TIMEOUT);
    ASSERT_EQ(camera_->send(ByteVector{1, 2, 3}), EV_OK);
    ASSERT_EQ(socket().recv(kPatience, datagram), EV_OK);
    EXPECT_EQ(copyOf(datagram.bytes), (ByteVector{1, 2, 3}));
    EXPECT_EQ(datagram.sender, kCamera);

    owner_.reset();
    EXPECT_EQ(driver_.calls(CloseStream).size(), 1U);
}

TEST_F(PerformanceDriver, AHalfOpenStreamIsClosedOnceAndNeverRead) {
    driver_.change([](DriverBehaviour& behaviour) { behaviour.failOpen = true; });
    EXPECT_EQ(socket().openPacketStream(1472, 5000), EV_ERR_SOCKET);
    Datagram datagram;
    EXPECT_EQ(socket().recv(1ms, datagram), EV_ERR_TIMEOUT);
    owner_.reset();
    EXPECT_EQ(driver_.calls(CloseStream).size(), 1U);
}

class OlderDriver : public DriverFixture<DriverKind::Older> {
protected:
    static constexpr std::uint32_t kBufferSize = 6;

    struct Buffer {
        Buffer() {
            block.setOlderDriverMode(true);
            block.setPacketPayloadSize(4);
            block.setDriverTimeout(777);
        }
        std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(memory.data()); }

        ByteVector memory = ByteVector(kBufferSize);
        EvisionBlock block{memory.data(), kBufferSize};
    };

    EvisionStatus open(const FilterStreamParameters& parameters = {}) {
        const std::array blocks{&buffers_[0].block, &buffers_[1].block, &buffers_[2].block,
                                &buffers_[3].block};
        return socket().openImageStream(parameters, blocks);
    }

    void sendImage(std::uint8_t id) {
        for (const ByteVector& packet :
             {ByteVector{0, 0, 0, id, 1, 0, 0, 0, 0, 0, 0, 1},
              ByteVector{0, 0, 0, id, 3, 0, 0, 1, id, 2, 3, 4}, ByteVector{0, 0, 0, id, 3, 0, 0, 2, 5},
              ByteVector{0, 0, 0, id, 2, 0, 0, 3, 0, 0, 0, 1}}) {
            ASSERT_EQ(camera_->send(packet), EV_OK);
        }
    }

    std::uint32_t nextImage() {
        std::uint32_t bufferIndex = 0;
        EXPECT_TRUE(eventually([&] { return socket().waitImage(bufferIndex) == EV_OK; }));
        return bufferIndex;
    }

    std::vector<std::uint64_t> handedOver() const {
        std::vector<std::uint64_t> addresses;
        for (const DriverCall& call : driver_.calls(FreeBuffer)) {
            addresses.push_back(call.arguments[0]);
        }
        return addresses;
    }

    std::array<Buffer, 4> buffers_;
};

TEST_F(OlderDriver, OpensWithTheParameterRecordOrNotAtAll) {
    EXPECT_EQ(socket().openImageStream({}, {}), EV_ERR_NO_BUFFERS);
    driver_.change([](DriverBehaviour& behaviour) { behaviour.failOpen = true; });
    EXPECT_EQ(open({1, 0x5678, 11, 12, 13, 14, 15, 16}), EV_ERR_RESOURCE);
    std::uint32_t bufferIndex = 0;
    EXPECT_EQ(socket().waitImage(bufferIndex), EV_ERR_NO_BUFFERS);
    socket().closeStream();

    ByteVector expected{1, 0, 1, 0, 127, 0, 0, 1, 0x12, 0x34, 0x78, 0x56, 4, 0, 0, 0};
    expected.resize(108);
    std::size_t offset = 80;
    for (const std::uint32_t value : {777, 11, 12, 13, 14, 15, 16}) {
        writeLittle<std::uint32_t>(expected, std::exchange(offset, offset + 4), value);
    }
    ASSERT_EQ(driver_.calls().size(), 1U);
    EXPECT_EQ(copyOf(driver_.calls().front().data), expected);
}

TEST_F(OlderDriver, FillsOnlyBuffersThatItAcceptedAndThatAreQueued) {
    driver_.change([](DriverBehaviour& behaviour) { behaviour.refusedBuffer = 0; });
    buffers_[1].block.setState(BufferState::Announced);
    buffers_[2].block.setState(BufferState::Acquiring);
    ASSERT_EQ(open(), EV_OK);
    EXPECT_THAT(driver_.calls(PutBuffer).at(3).arguments,
                ElementsAre(buffers_[3].address(), kBufferSize, 0, 0));
    EXPECT_EQ(driver_.calls(GetImage).size(), buffers_.size());
    EXPECT_THAT(handedOver(), ElementsAre(buffers_[2].address(), buffers_[3].address()));

    // One is queued late, and a flush takes one back from the driver.
    buffers_[1].block.setState(BufferState::Queued);
    buffers_[3].block.setState(BufferState::Announced);
    for (std::uint8_t id = 1; id <= 3; ++id) {
        sendImage(id);
    }
    EXPECT_EQ(nextImage(), 2U);
    EXPECT_EQ(nextImage(), 1U);
    EXPECT_EQ(buffers_[1].memory, (ByteVector{3, 2, 3, 4, 5, 0}));
    EXPECT_EQ(buffers_[1].block.getBlockId(), 3U);
    EXPECT_EQ(buffers_[1].block.getState(), BufferState::Delivered);
    EXPECT_EQ(buffers_[3].block.getBlockId(), 0U);
    EXPECT_EQ(buffers_[0].block.getState(), BufferState::Queued);
    EXPECT_EQ(handedOver().size(), 3U);

    socket().closeStream();
    owner_.reset();
    EXPECT_EQ(driver_.calls(CloseStream).size(), 1U);
}

TEST_F(OlderDriver, AReportOfDamageMarksTheImageAndItsSizeNeverExceedsTheBuffer) {
    const struct {
        DriverBehaviour faults;
        std::uint32_t size;
        CompletionStatus completion;
    } cases[] = {
        {{}, 5, CompletionStatus::Complete},
        {{.extraFilledSize = 1000}, kBufferSize, CompletionStatus::Complete},
        {{.missingPackets = 1}, 5, CompletionStatus::Incomplete},
        {{.missingPackets = 1, .imageStatus = 7}, 5, CompletionStatus{7}},
    };
    ASSERT_EQ(open(), EV_OK);
    std::uint8_t id = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(&each - cases);
        driver_.change([&](DriverBehaviour& behaviour) { behaviour = each.faults; });
        sendImage(++id);
        EvisionBlock& block = buffers_.at(nextImage()).block;
        EXPECT_EQ(block.getSizeFilled(), each.size);
        EXPECT_EQ(block.getCompletionStatus(), each.completion);
        EXPECT_EQ(block.driverInfo().get(Field::IncompleteMarker) == 0,
                  each.completion == CompletionStatus::Complete);
        EXPECT_EQ(block.driverInfo().get(Field::Timeout), 777U);
    }
}

} // namespace
} // namespace kelcam2::test
