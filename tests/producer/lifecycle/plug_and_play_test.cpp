/*
 * Checks the records that a registered plug-and-play event delivers while simulated cameras appear
 * and vanish. watch() starts the watcher, added() and removed() build the expected text of a
 * record, and nextRecord() builds the same text from a received one. recordsAfterSomeCycles()
 * follows the trace to know that cycles have passed and then empties the queue, so a test can also
 * show that nothing was reported. Registers on the interface's port switch parts of the watcher on
 * and off, and the last two tests check these registers and the DHCP port themselves.
 */
#include "platform/udp_socket.h"
#include "producer/lifecycle/lifecycle_fixture.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::uint64_t kPnPAvailableRegister = 0x20140000;
constexpr std::uint64_t kDeviceAddRegister = 0x20160000;
constexpr std::uint64_t kBroadcastAvailableRegister = 0x20170000;
constexpr std::uint64_t kAtPowerOnRegister = 0x20180000;
constexpr std::uint64_t kAddressCountRegister = 0x201D0000;
constexpr std::uint16_t kDhcpServerPort = 67;

// The order is that of nextRecord(): event type, state, device id, serial number. A change to one
// needs the same change to the other.
std::string added(const TestCamera& camera) {
    return "1000 1 " + Consumer::deviceId(camera) + " " + camera.options().serial;
}

std::string removed(const TestCamera& camera) {
    return "1000 0 " + Consumer::deviceId(camera) + " " + camera.options().serial;
}

// Null when the port is taken.
std::unique_ptr<platform::UdpSocket> takeDhcpPort() {
    auto socket = platform::UdpSocket::open();
    // The port stays taken for as long as the caller keeps the pointer. A mere comparison with
    // nullptr gives it back at the end of the expression.
    return socket->bind({kAnyAddress, kDhcpServerPort}) ? std::move(socket) : nullptr;
}

class PlugAndPlay : public LifecycleTest {
protected:
    void watch() {
        event_ = registerEvent(openInterface(), KELCAM2_EVENT_PLUG_AND_PLAY);
        // This has to follow the registration: without a registered event the register ignores
        // writes, and a new registration sets it to 3000.
        write(openInterface(), kPnPWaitTimeRegister, 0);
    }

    std::string nextRecord(std::chrono::milliseconds timeout = kPatience) const {
        // An empty string means that the time ran out. No record can look like that, as the
        // separating spaces are always there.
        const auto record = nextEvent<PnPRecord>(event_, timeout);
        return record ? std::string(record->eventType) + " " + std::to_string(record->state) + " " +
                            record->deviceId + " " + record->serialNumber
                      : "";
    }

    // What is queued once at least two more cycles have run from start to end.
    std::vector<std::string> recordsAfterSomeCycles() {
        const std::ptrdiff_t addresses = read(openInterface(), kAddressCountRegister);
        recordTrace();
        // The threshold grows with the number of addresses: one address needs a fourth cycle line,
        // two need a seventh.
        EXPECT_TRUE(eventually([&] {
            return std::ranges::count_if(traceLines(), [](const std::string& line) {
                       return line.find("PnP cycle") != std::string::npos;
                   }) > 3 * addresses;
        }));
        std::vector<std::string> records;
        // With no time-out this takes only what is queued already, and the first empty answer ends
        // it.
        for (std::string record; !(record = nextRecord(0ms)).empty();) {
            records.push_back(record);
        }
        return records;
    }

    TestNetwork network_;
    EVENT_HANDLE event_ = nullptr;
};

TEST_F(PlugAndPlay, UnlistedCameraIsReportedOnceAlsoWithTwoAddressesAndWithoutTheDhcpPort) {
    network_.addHostAddress(cam::ip(10, 0, 0, 1));
    openInterface();
    // Held to the end of the test, so the watcher has to find the camera without hearing DHCP
    // requests.
    const auto squatter = takeDhcpPort();
    ASSERT_NE(squatter, nullptr);
    watch();
    TestCamera camera({.answersForeignHosts = false});
    ASSERT_EQ(nextRecord(), added(camera));
    ASSERT_EQ(read(openInterface(), kAddressCountRegister), 2U);
    camera.vanish();
    // The result is dropped on purpose: the loop below has to start with an empty queue and a
    // camera that is gone.
    recordsAfterSomeCycles();

    // On a busy machine a camera can miss a discovery, and an unlisted one then is gone for that cycle.
    EXPECT_TRUE(eventually([&] {
        camera.reappear();
        const auto coming = recordsAfterSomeCycles();
        camera.vanish();
        const auto going = recordsAfterSomeCycles();
        // Exact vectors also rule out a second record from the second address. Each attempt leaves
        // the camera vanished and the queue drained, so a failed one can be repeated.
        return coming == std::vector{added(camera)} && going == std::vector{removed(camera)};
    }));
}

TEST_F(PlugAndPlay, ListedAndOpenCamerasAreReportedOnceAndStayListedUntilTheNextUpdate) {
    network_.addHostAddress(cam::ip(10, 0, 0, 1));
    TestCamera closed({.answersForeignHosts = false});
    TestCamera open;
    openDevice(open);
    // Both cameras have to be listed before the watch begins, or the check for no records after it
    // would fail.
    ASSERT_TRUE(eventually([&] {
        discover(closed);
        return deviceIds(openInterface()).size() == 2;
    }));
    watch();
    EXPECT_THAT(recordsAfterSomeCycles(), IsEmpty());

    for (TestCamera* camera : {&closed, &open}) {
        camera->vanish();
        EXPECT_THAT(recordsAfterSomeCycles(), ElementsAre(removed(*camera)));
    }
    // The reported removals leave the list as it was. Only the update that follows empties it.
    EXPECT_EQ(deviceIds(openInterface()).size(), 2U);

    // What the watcher has reported, an update does not report again, nor the other way round.
    require(IFUpdateDeviceList(openInterface(), nullptr, 0), "IFUpdateDeviceList");
    EXPECT_THAT(deviceIds(openInterface()), IsEmpty());
    // At 0 the cycles report no arrival, so discover() is the first to find the camera. A second
    // report after the switch back to 1 would break the exact match.
    write(openInterface(), kDeviceAddRegister, 0);
    closed.reappear();
    discover(closed);
    write(openInterface(), kDeviceAddRegister, 1);
    EXPECT_THAT(recordsAfterSomeCycles(), ElementsAre(added(closed)));
}

TEST_F(PlugAndPlay, DhcpRequestWithAListedPrefixBringsTheRecordWithoutACycle) {
    configure("<GEV><DhcpVendorPrefixes>02:AA:BB, nonsense, 02-CC-DD</DhcpVendorPrefixes></GEV>");
    watch();
    // Without arrivals from the cycles, a record can only come from a DHCP request.
    write(openInterface(), kDeviceAddRegister, 0);
    {
        const TestCamera stranger({.mac = 0x02AABC'000001});
        // The client's hardware address starts at byte 28 of a DHCP message. This one ends after
        // 31 bytes, with a listed prefix but not the rest of the address.
        std::vector<std::uint8_t> cutShort(28);
        cutShort.insert(cutShort.end(), {0x02, 0xAA, 0xBB});
        network_.sendDhcpRequest(stranger.mac());
        network_.send({.to = {cam::kHost, kDhcpServerPort}, .bytes = cutShort});
        EXPECT_EQ(nextRecord(300ms), "");
    }
    // The first address is not covered by the configured list and is recognised all the same. The
    // others match its two valid entries, one written with colons and one with dashes, around an
    // entry that is no prefix.
    for (const std::uint64_t mac :
         {cam::kMakerMac + 1, std::uint64_t{0x02AABB'000001}, std::uint64_t{0x02CCDD'000001}}) {
        const TestCamera camera({.mac = mac});
        std::string record;
        // A camera repeats its request, too.
        EXPECT_TRUE(eventually([&] {
            network_.sendDhcpRequest(mac);
            return !(record = nextRecord(500ms)).empty();
        }));
        EXPECT_EQ(record, added(camera));
        // With the port goes any request that could still find the next camera.
        write(openInterface(), kAtPowerOnRegister, 0);
        write(openInterface(), kAtPowerOnRegister, 1);
    }
}

TEST_F(PlugAndPlay, WatcherRegistersLiveFromTheRegistrationToItsEnd) {
    IF_HANDLE port = openInterface();
    const auto watcherRegisters = [&] {
        return std::vector{read(port, kPnPWaitTimeRegister), read(port, kDeviceAddRegister),
                           read(port, kBroadcastAvailableRegister)};
    };
    EXPECT_EQ(read(port, kPnPAvailableRegister), 1U);
    // Nothing is registered yet, so the written 5000 leaves no trace.
    write(port, kPnPWaitTimeRegister, 5000);
    EXPECT_THAT(watcherRegisters(), ElementsAre(0, 0, 0));

    // The second round shows that a new registration starts from 3000, 1 and 1 again, not from the
    // 5000 and 0 written in the first.
    for (int round = 0; round < 2; ++round) {
        EVENT_HANDLE event = registerEvent(port, KELCAM2_EVENT_PLUG_AND_PLAY);
        EXPECT_EQ(GCRegisterEvent(port, KELCAM2_EVENT_PLUG_AND_PLAY, &event), GC_ERR_RESOURCE_IN_USE);
        EXPECT_EQ(lastError().text, "PnP Event already registered.");
        EXPECT_THAT(watcherRegisters(), ElementsAre(3000, 1, 1));
        write(port, kPnPWaitTimeRegister, 5000);
        write(port, kDeviceAddRegister, 0);
        EXPECT_THAT(watcherRegisters(), ElementsAre(5000, 0, 0));

        EXPECT_EQ(GCUnregisterEvent(port, KELCAM2_EVENT_PLUG_AND_PLAY), GC_ERR_SUCCESS);
        EXPECT_THAT(watcherRegisters(), ElementsAre(0, 0, 0));
    }
    EXPECT_EQ(GCUnregisterEvent(port, KELCAM2_EVENT_PLUG_AND_PLAY), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(lastError().text, "PnP Event not registered.");
}

TEST_F(PlugAndPlay, PowerOnSwitchGovernsTheDhcpPortOfAWatchThatBeganWithIt) {
    IF_HANDLE port = openInterface();
    const auto listensWith = [&](std::uint32_t flag) {
        write(port, kAtPowerOnRegister, flag);
        EXPECT_EQ(read(port, kAtPowerOnRegister), flag);
        // A port that cannot be bound is taken, here by the watcher.
        return takeDhcpPort() == nullptr;
    };
    EXPECT_EQ(read(port, kAtPowerOnRegister), 1U);
    EXPECT_FALSE(listensWith(1));
    EXPECT_FALSE(listensWith(0));
    watch();
    // This watch began with the switch at 0, so turning it on later does not open the port.
    EXPECT_FALSE(listensWith(1));

    require(GCUnregisterEvent(port, KELCAM2_EVENT_PLUG_AND_PLAY), "GCUnregisterEvent");
    // The switch is at 1 now, so this watch opens the port and from then on follows the switch
    // both ways.
    watch();
    EXPECT_EQ(takeDhcpPort(), nullptr);
    EXPECT_FALSE(listensWith(0));
    EXPECT_TRUE(listensWith(1));

    require(IFClose(port), "IFClose");
    // Closing the interface is enough to free the port, though the event was not unregistered.
    EXPECT_NE(takeDhcpPort(), nullptr);
}

} // namespace
} // namespace kelcam2::test
