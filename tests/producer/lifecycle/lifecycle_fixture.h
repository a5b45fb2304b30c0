// A consumer that keeps every kind of thread in the library at work.
#pragma once

#include "support/stream_fixture.h"

namespace kelcam2::test {

inline constexpr std::uint64_t kPnPWaitTimeRegister = 0x20130000;

class LifecycleTest : public StreamTest {
protected:
    static constexpr std::size_t kBufferCount = 4;

    struct Acquisition : Grabber {
        EVENT_HANDLE deviceEvent;
    };

    // The camera sends nothing yet.
    Acquisition acquire(TestCamera& camera, DEV_HANDLE device = nullptr) {
        const Grabber grabber = prepare(camera, kBufferCount, device);
        write(grabber.stream, KELCAM2_DS_RESEND_HOST_TIMEOUT, resendTimeoutMs_);
        start(grabber);
        return {grabber, registerEvent(grabber.device, EVENT_REMOTE_DEVICE)};
    }

    // From a library that is just loaded to file tracing, both watchers, device events and acquisition.
    Acquisition startEverything(TestCamera& camera) {
        writeFile(folder() / "kelmor_gige_enable.ini", "");
        registerEvent(openInterface(), KELCAM2_EVENT_PLUG_AND_PLAY);
        return acquire(camera);
    }

    // Waits for an image and queues its buffer again. One that is called complete has to be right.
    void takeImage(const Grabber& grabber) const {
        BUFFER_HANDLE buffer = nextBuffer(grabber.event);
        if (!flag(grabber, buffer, BUFFER_INFO_IS_INCOMPLETE)) {
            EXPECT_TRUE(
                holds(grabber, buffer, bufferInfo<std::uint64_t>(grabber, buffer, BUFFER_INFO_FRAMEID)));
        }
        queue(grabber, buffer);
    }

    std::uint32_t resendTimeoutMs_ = 20;
};

} // namespace kelcam2::test
