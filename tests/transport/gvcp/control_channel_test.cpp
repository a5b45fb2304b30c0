#include <gmock/gmock.h>

#include <functional>
#include <future>
#include <numeric>
#include <thread>

#include "support/test_network.h"
#include "transport/gvcp/connect.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr std::uint32_t kValue = 0x01020304;

TEST(ControlChannel, KnowsTheCameraAndItsCapabilities) {
    TestCamera camera({.userName = "left", .linkSpeed = 2000, .channels = 2});
    const auto device = connect(camera);

    EXPECT_EQ(device->getMac(), camera.id());
    EXPECT_EQ(device->getManufacturerName(), camera.options().manufacturer);
    EXPECT_EQ(device->getSerialNumber(), camera.options().serial);
    EXPECT_EQ(device->getUserDefinedName(), "left");
    EXPECT_TRUE(device->makerPrefixMatch());
    EXPECT_TRUE(device->hasAnswered());
    EXPECT_EQ(device->getCapabilities().gvcp, cam::kUsualCapabilities);
    EXPECT_EQ(device->getCapabilities().streamChannelCount, 2U);
    EXPECT_TRUE(device->getCapabilities().isDualLink());

    TestCamera other({.mac = 0x020000'000001});
    EXPECT_FALSE(connect(other)->makerPrefixMatch());
    EXPECT_TRUE(device->isSameDevice(discover(camera), camera.address()));
    EXPECT_FALSE(device->isSameDevice(discover(camera), other.address()));
    EXPECT_FALSE(device->isSameDevice(discover(other), camera.address()));

    const EvisionDevice foreign({.ip = camera.address(), .subnetMask = 0xFFFFFFFC, .hostIp = cam::kHost},
                                discover(camera));
    EXPECT_FALSE(foreign.hasAnswered());

    camera.poke(cam::kStreamChannelCount, 0xFFFFFFFF);
    EXPECT_EQ(device->readCapabilities(), EV_OK);
    EXPECT_EQ(device->getCapabilities().streamChannelCount, 512U);
}

TEST(ControlChannel, ReadsAndWritesRegistersAndMemory) {
    TestCamera camera;
    const auto device = takeControl(camera);

    std::uint32_t value = 0;
    EXPECT_EQ(device->writeReg(cam::kScratch, kValue), EV_OK);
    EXPECT_EQ(device->writeMemWord(cam::kScratch + 4, 0x05060708), EV_OK);
    EXPECT_THAT(camera.peekMemory(cam::kScratch, 8), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(device->readReg(cam::kScratch, value), EV_OK);
    EXPECT_EQ(value, kValue);
    EXPECT_EQ(device->readReg(cam::kUnmapped, value), EV_DEVICE_INVALID_ADDRESS);

    std::vector<std::uint8_t> written(kMaxMemoryBytes);
    std::iota(written.begin(), written.end(), 1);
    std::vector<std::uint8_t> read(written.size());
    EXPECT_EQ(device->writeMem(cam::kScratch, written), EV_OK);
    EXPECT_EQ(device->readMem(cam::kScratch, read), EV_OK);
    EXPECT_EQ(read, written);

    std::vector<RegisterWrite> writes;
    for (std::uint32_t i = 0; i < kMaxRegisterWrites; ++i) {
        writes.push_back({cam::kScratch + 4 * i, i});
    }
    EXPECT_EQ(device->writeRegs(writes), EV_OK);
    EXPECT_EQ(camera.peek(writes.back().address), writes.back().value);
}

TEST(ControlChannel, SendsNothingThatTheCameraCannotTake) {
    TestCamera camera;
    TestCamera plainCamera({.capabilities = 0});
    const auto device = takeControl(camera);
    const auto plain = takeControl(plainCamera);
    std::array<std::uint8_t, kMaxMemoryBytes + 4> tooLong{};
    std::array<std::uint8_t, 4> word{};

    EXPECT_EQ(device->readMem(cam::kScratch, tooLong), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(device->readMem(cam::kScratch + 2, word), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(device->writeMem(cam::kScratch, tooLong), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(device->writeRegs(std::vector<RegisterWrite>(kMaxRegisterWrites + 1)), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(device->writeRegs({}), EV_OK);
    EXPECT_EQ(device->setControlChannelTimeout(1), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(device->setPendingTimeout(60001), EV_ERR_OUT_OF_RANGE);
    EXPECT_THAT(camera.commands(), testing::IsEmpty());

    EXPECT_EQ(plain->writeRegs(std::vector<RegisterWrite>(2)), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(plain->writeMem(cam::kScratch, word), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(plain->writeMemWord(cam::kScratch, 0), EV_DEVICE_NOT_IMPLEMENTED);
    EXPECT_THAT(plainCamera.commands(), testing::IsEmpty());
}

TEST(ControlChannel, OnlySilenceMakesItAskAgain) {
    TestCamera camera;
    camera.poke(cam::kScratch, kValue);
    const auto device = connect(camera);
    const std::pair<AnswerFault, EvisionStatus> cases[] = {
        {{.kind = cam::Fault::Repeat}, EV_OK},
        {{.kind = cam::Fault::StaleAnswerFirst}, EV_OK},
        {{.kind = cam::Fault::FromOtherPort}, EV_OK},
        {{.kind = cam::Fault::Refuse, .status = cam::kAccessDenied}, EV_DEVICE_ACCESS_DENIED},
        {{.kind = cam::Fault::WrongAnswerCode}, EV_ERR_INVALID_ANSWER},
        {{.kind = cam::Fault::Truncate, .size = 10}, EV_ERR_INVALID_ANSWER},
        {{.kind = cam::Fault::Shorten, .size = 8}, EV_ERR_INVALID_ARGUMENT},
        {{.kind = cam::Fault::TruncatedPending, .size = 10}, EV_ERR_INVALID_ANSWER},
    };
    for (const auto& [fault, status] : cases) {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        camera.clearLogs();
        camera.inject(fault);
        std::uint32_t value = 0;
        EXPECT_EQ(device->readReg(cam::kScratch, value), status);
        EXPECT_EQ(value, status == EV_OK ? kValue : 0);
        EXPECT_EQ(camera.commands().size(), 1U);
    }
}

TEST(ControlChannel, RepeatsACommandWithItsIdUntilTheCameraAnswers) {
    TestCamera camera;
    camera.poke(cam::kScratch, kValue);
    const auto device = connect(camera);
    device->setControlChannelRetries(1000);

    for (const AnswerFault& fault : {AnswerFault{.kind = cam::Fault::LoseAnswer, .count = 2},
                                     AnswerFault{.kind = cam::Fault::FromOtherAddress, .count = 2},
                                     AnswerFault{.kind = cam::Fault::Truncate, .count = 2, .size = 7}}) {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        camera.clearLogs();
        camera.inject(fault);
        ASSERT_EQ(device->setControlChannelTimeout(30), EV_OK);
        std::uint32_t value = 0;
        EXPECT_EQ(device->readReg(cam::kScratch, value), EV_OK);
        EXPECT_EQ(value, kValue);
        const auto commands = camera.commands();
        ASSERT_GE(commands.size(), 3U);
        EXPECT_EQ(commands.back().bytes, commands.front().bytes);

        // Once this is answered, no repeat is on its way that could use up the next fault.
        ASSERT_EQ(device->setControlChannelTimeout(kPatientTimeout), EV_OK);
        EXPECT_EQ(device->readCCP(value), EV_OK);
    }
}

TEST(ControlChannel, ASilentCameraCountsAsLostUntilItIsTriedOnPurpose) {
    TestCamera camera;
    const auto device = takeControl(camera);
    std::uint32_t value = 0;
    const auto loseCamera = [&] {
        ASSERT_EQ(device->setControlChannelTimeout(5), EV_OK);
        camera.inject({.kind = cam::Fault::LoseCommand, .count = 4});
        camera.clearLogs();
        EXPECT_EQ(device->readCCP(value), EV_ERR_TIMEOUT);
        EXPECT_EQ(device->readCCP(value), EV_ERR_DEVICE_LOST);
        EXPECT_EQ(device->writeReg(cam::kScratch, 1), EV_ERR_DEVICE_LOST);
        EXPECT_EQ(device->sendHeartbeat(), EV_ERR_DEVICE_LOST);
        EXPECT_TRUE(eventually([&] { return camera.commands().size() == 4; }));
        ASSERT_EQ(device->setControlChannelTimeout(kPatientTimeout), EV_OK);
    };

    loseCamera();
    EXPECT_EQ(device->writeCCP(cam::kControl), EV_OK);
    EXPECT_EQ(device->readCCP(value), EV_OK);

    loseCamera();
    device->setControlChannelRetries(3);
    EXPECT_EQ(device->readCCP(value), EV_OK);

    loseCamera();
    device->setUseControlChannelLocking(false);
    EXPECT_EQ(device->readCCP(value), EV_OK);
}

TEST(ControlChannel, APendingAcknowledgeExtendsTheWaitOfOneTransaction) {
    TestCamera camera;
    const auto device = takeControl(camera);
    ASSERT_EQ(device->setControlChannelTimeout(1000), EV_OK);
    device->setControlChannelRetries(0);
    const std::function<EvisionStatus()> read = [&] {
        std::uint32_t value = 0;
        return device->readReg(cam::kScratch, value);
    };
    const std::function<EvisionStatus()> write = [&] { return device->writeReg(cam::kScratch, kValue); };

    // A read waits 30 ms longer than announced, a write an eighth more: 12030 and 13500 ms. This answer
    // comes between the two, with over 700 ms on both sides for a machine whose cores are all busy.
    const AnswerFault between{.kind = cam::Fault::Pending, .delay = 12765ms, .announced = 12000ms};
    const struct {
        AnswerFault fault;
        const std::function<EvisionStatus()>& call;
        EvisionStatus status;
    } cases[] = {
        {between, write, EV_OK},
        {between, read, EV_ERR_TIMEOUT},
        {{.kind = cam::Fault::PendingUnderOtherId, .delay = 1200ms, .announced = 60s}, write, EV_OK},
        {{.kind = cam::Fault::Delay, .delay = 30s}, write, EV_ERR_TIMEOUT},
    };
    for (const auto& [fault, call, status] : cases) {
        SCOPED_TRACE(&call == &read ? "read" : "write");
        camera.inject(fault);
        EXPECT_EQ(call(), status);
        // After a time-out the camera counts as lost until the retries are set.
        device->setControlChannelRetries(0);
    }
}

TEST(ControlChannel, ATrickleOfOtherDatagramsDoesNotHoldUpATimeOut) {
    TestCamera camera;
    TestNetwork network;
    const auto device = connect(camera);
    const cam::Peer client = camera.commands().back().sender;
    const cam::Peer cameraPeer{camera.address(), cam::kControlPort};
    camera.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways});
    ASSERT_EQ(device->setControlChannelTimeout(300), EV_OK);

    const std::vector<std::uint8_t> staleAnswer{0, 0, 0, 0x81, 0, 4, 0xFF, 0xFF, 0, 0, 0, 0};
    const std::vector<std::uint8_t> stalePending{0, 0, 0, 0x89, 0, 4, 0xFF, 0xFF, 0, 0, 1, 0};
    for (const StrayDatagram& datagram :
         {StrayDatagram{.to = client, .bytes = stalePending}, StrayDatagram{cameraPeer, client, staleAnswer},
          StrayDatagram{cameraPeer, client, stalePending}}) {
        network.startTrickle(datagram, 2ms);
        device->setControlChannelRetries(0);
        std::uint32_t value = 0;
        auto read = std::async(std::launch::async, [&] { return device->readCCP(value); });
        EXPECT_EQ(read.wait_for(kPatience), std::future_status::ready);
        network.stopTrickles();
        EXPECT_EQ(read.get(), EV_ERR_TIMEOUT);
    }
}

TEST(ControlChannel, HeartbeatsAndResendRequestsAwaitNoAnswer) {
    TestCamera camera;
    const auto device = takeControl(camera);

    EXPECT_EQ(device->sendHeartbeat(), EV_OK);
    ASSERT_TRUE(eventually([&] { return !camera.commands().empty(); }));
    EXPECT_EQ(camera.commands()[0].flags, 0);
    EXPECT_THAT(camera.commands()[0].addresses, ElementsAre(cam::kPrivilege));

    // The requests pass a transaction, which ends only when the test answers it.
    camera.inject({.kind = cam::Fault::LoseCommand, .opcode = cam::kWriteReg});
    auto write = std::async(std::launch::async, [&] { return device->writeReg(cam::kScratch, 1); });
    ASSERT_TRUE(eventually([&] { return !camera.commands(cam::kWriteReg).empty(); }));
    device->sendPacketResend(0, 7, 1, 2, false);
    device->sendPacketResend(0, 1ULL << 40, 3, 4, true);
    EXPECT_TRUE(eventually([&] { return camera.resendRequests().size() == 2; }));
    EXPECT_THAT(camera.resendRequests(),
                ElementsAre(ReceivedResend{0, 7, 1, 2, false}, ReceivedResend{0, 1ULL << 40, 3, 4, true}));

    const ReceivedCommand command = camera.commands(cam::kWriteReg).front();
    TestNetwork().send({{camera.address(), cam::kControlPort},
                        command.sender,
                        {0x80, 0x04, 0, 0x83, 0, 4, command.bytes[6], command.bytes[7], 0, 0, 0, 0}});
    EXPECT_EQ(write.get(), EV_DEVICE_WRITE_PROTECT);
}

TEST(ControlChannel, AHeartbeatGetsItsTurnBetweenTransactionsThatFollowWithoutAPause) {
    TestCamera camera;
    const auto device = takeControl(camera);
    camera.inject(
        {.kind = cam::Fault::Delay, .count = cam::kAlways, .opcode = cam::kWriteReg, .delay = 100ms});

    // Several rounds, because an unfair lock lets a waiter in now and then.
    for (int round = 0; round < 10; ++round) {
        camera.clearLogs();
        std::atomic<int> begun{0};
        const std::jthread host([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                ++begun;
                // Only the order in which the commands reach the camera matters here.
                (void)device->writeReg(cam::kScratch, kValue);
            }
        });
        ASSERT_TRUE(eventually([&] { return begun > 0; }));
        // One to spare, for a write that begins between this line and the next.
        const int mostAhead = begun + 1;
        ASSERT_EQ(device->sendHeartbeat(), EV_OK);

        ASSERT_TRUE(eventually([&] { return !camera.commands(cam::kReadReg).empty(); }));
        const auto commands = camera.commands();
        ASSERT_LE(std::ranges::find(commands, cam::kReadReg, &ReceivedCommand::opcode) - commands.begin(),
                  mostAhead);
    }
}

TEST(ControlChannel, ThreadsGetTheirOwnAnswersWhileTheSocketMovesToThePrimaryPort) {
    TestCamera camera({.capabilities = cam::kUsualCapabilities | cam::kHasPrimaryPort});
    const auto device = connect(camera);
    const auto neighbour = connect(camera);
    const std::uint16_t takenPort = camera.commands().back().sender.port;

    std::vector<std::jthread> threads;
    for (std::uint32_t i = 0; i < 3; ++i) {
        camera.poke(cam::kScratch + 4 * i, i);
        threads.emplace_back([&device, i](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                std::uint32_t value = 0;
                ASSERT_EQ(device->readReg(cam::kScratch + 4 * i, value), EV_OK);
                ASSERT_EQ(value, i);
                device->sendPacketResend(0, 1, 1, 1, false);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    const auto portAfterReading = [&](std::uint16_t primaryPort) {
        camera.poke(cam::kPrimaryPort, primaryPort);
        EXPECT_EQ(device->readCapabilities(), EV_OK);
        return camera.commands(cam::kReadReg).back().sender.port;
    };
    for (std::uint16_t port = 41000; port < 41010; ++port) {
        EXPECT_EQ(portAfterReading(port), port);
    }
    EXPECT_NE(portAfterReading(takenPort), takenPort);
}

TEST(ControlChannel, AClientThatGoesLeavesTheCameraFree) {
    TestCamera camera;
    connect(camera);
    EXPECT_THAT(camera.commands(cam::kWriteReg), testing::IsEmpty());

    auto device = takeControl(camera);
    ASSERT_EQ(device->openMessageChannel(10, 2), EV_OK);
    ASSERT_EQ(device->openStreamChannel(0, SocketType::Plain), EV_OK);
    camera.clearLogs();
    device.reset();
    for (const std::uint32_t address : {cam::kMessagePort, cam::kStreamPort, cam::kPrivilege}) {
        EXPECT_THAT(camera.writesTo(address), ElementsAre(0));
    }
    EXPECT_THAT(camera.commands().back().addresses, ElementsAre(cam::kPrivilege));
}

} // namespace
} // namespace kelcam2::test
