// Everything at once. The thread sanitizer is the main judge here.
#include <array>
#include <atomic>
#include <future>

#include "producer/lifecycle/lifecycle_fixture.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 10;

class ManyThreads : public LifecycleTest {
protected:
    // Every chore is repeated on a thread of its own, until all of them have been done often enough.
    static void runTogether(const std::vector<std::function<void()>>& chores) {
        std::atomic<std::size_t> unfinished = chores.size();
        std::vector<std::thread> threads;
        for (const auto& chore : chores) {
            threads.emplace_back([&] {
                for (int round = 1; unfinished.load(std::memory_order_relaxed) != 0; ++round) {
                    EXPECT_NO_THROW(chore());
                    unfinished.fetch_sub(round == kRounds ? 1 : 0, std::memory_order_relaxed);
                    std::this_thread::sleep_for(1ms);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    // An update that ended before the camera's answer may have taken it off the list.
    DEV_HANDLE open(const TestCamera& camera) const {
        DEV_HANDLE device = nullptr;
        GC_ERROR result = GC_ERR_SUCCESS;
        EXPECT_TRUE(eventually([&] {
            result = IFOpenDevice(first_, deviceId(camera).c_str(), DEVICE_ACCESS_CONTROL, &device);
            return result != GC_ERR_INVALID_ID;
        }));
        require(result, "IFOpenDevice");
        return device;
    }

    void acquireAndClose(TestCamera& camera) {
        const Acquisition acquisition = acquire(camera, open(camera));
        camera.startStreaming();
        camera.sendEvent();
        takeImage(acquisition);
        takeImage(acquisition);
        require(DevClose(acquisition.device), "DevClose");
    }

    // Whatever they answer: registers lie 0x10000 apart, and a list may be empty at this moment.
    void readRegisters(PORT_HANDLE port, std::uint64_t first) const {
        for (std::uint64_t index = 0; index < 0x50; ++index) {
            tryRead<std::array<char, 256>>(port, first + index * 0x10000);
        }
    }

    void askAboutDevice(const TestCamera& camera) const {
        for (DEVICE_INFO_CMD command = DEVICE_INFO_ID; command <= DEVICE_INFO_SERIAL_NUMBER; ++command) {
            infoResult(IFGetDeviceInfo, first_, deviceId(camera).c_str(), command);
        }
    }

    void watchBriefly(const std::string& interfaceId) const {
        IF_HANDLE other = nullptr;
        require(TLOpenInterface(system_, interfaceId.c_str(), &other), "TLOpenInterface");
        registerEvent(other, KELCAM2_EVENT_PLUG_AND_PLAY);
        require(IFUpdateDeviceList(other, nullptr, 10), "IFUpdateDeviceList");
        require(IFClose(other), "IFClose");
    }

    // Kills a wait in an event while other threads fire theirs, and unregisters the event once the waiter
    // has ended. A call made after the unregistration could find the handle's address already another
    // event's, and take that event's entry.
    void killWaitAndUnregister(EVENTSRC_HANDLE source) const {
        EVENT_HANDLE event = registerEvent(source, EVENT_ERROR);
        auto waiter = std::async(std::launch::async, [&] {
            size_t size = 0;
            return EventGetData(event, nullptr, &size, kPatience.count());
        });
        // The kill wakes the waiter, or aborts its call at once if it comes later.
        EXPECT_EQ(EventKill(event), GC_ERR_SUCCESS);
        EXPECT_EQ(waiter.get(), GC_ERR_ABORT);
        EXPECT_EQ(GCUnregisterEvent(source, EVENT_ERROR), GC_ERR_SUCCESS);
    }

    std::string idOfOtherInterface() const {
        const auto idAt = [&](std::uint32_t index) {
            return text([&](char* id, size_t* size) { return TLGetInterfaceID(system_, index, id, size); });
        };
        return idAt(idAt(0) == info<std::string>(IFGetInfo, first_, INTERFACE_INFO_ID) ? 1 : 0);
    }

    TL_HANDLE system_ = nullptr;
    IF_HANDLE first_ = nullptr;
};

TEST_F(ManyThreads, RegisterUpdateOpenAcquireReadAndCloseAtOnce) {
    TestNetwork network;
    network.addSecondAdapter();
    const TestCamera behindSecond({.link = cam::Link::Second});
    std::array<TestCamera, 4> cameras;
    TestCamera& steady = cameras[2];
    TestCamera& fickle = cameras[3];
    for (TestCamera& camera : cameras) {
        camera.configureStream({.loss = 0.02});
    }
    system_ = openSystem();
    first_ = openInterface();
    const std::string second = idOfOtherInterface();
    EVENT_HANDLE plugEvent = registerEvent(first_, KELCAM2_EVENT_PLUG_AND_PLAY);
    write(first_, kPnPWaitTimeRegister, 0);
    ASSERT_TRUE(nextEvent<PnPRecord>(plugEvent)) << "the cycles have begun";
    const Acquisition shared = acquire(steady, open(steady));
    steady.startStreaming();

    runTogether({
        [&] { acquireAndClose(cameras[0]); },
        [&] { acquireAndClose(cameras[1]); },
        [&] { takeImage(shared); },
        [&] {
            fickle.vanish();
            require(IFUpdateDeviceList(first_, nullptr, 20), "IFUpdateDeviceList");
            fickle.reappear();
            network.sendDhcpRequest(fickle.mac());
            nextEvent<PnPRecord>(plugEvent, 50ms);
        },
        [&] {
            require(TLUpdateInterfaceList(system_, nullptr, 0), "TLUpdateInterfaceList");
            watchBriefly(second);
        },
        [&] {
            readRegisters(system_, 0x10000000);
            readRegisters(first_, 0x20000000);
            askAboutDevice(cameras[0]);
        },
        [&] {
            readRegisters(shared.device, 0x30000000);
            readRegisters(shared.stream, 0x40000000);
            EXPECT_EQ(readCamera(remotePort(shared.device), cam::kWidth), steady.options().width);
        },
        [&] {
            for (EVENTSRC_HANDLE source : {system_, first_, shared.device, shared.stream}) {
                killWaitAndUnregister(source);
            }
        },
    });

    EXPECT_EQ(GCCloseLib(), GC_ERR_SUCCESS);
    for (const TestCamera& camera : cameras) {
        EXPECT_EQ(camera.peek(cam::kPrivilege), 0U);
    }
}

} // namespace
} // namespace kelcam2::test
