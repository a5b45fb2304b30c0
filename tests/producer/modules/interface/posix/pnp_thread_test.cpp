// What the interface does when the system has no thread to give.
#include <pthread.h>

#include <cstdint>

#include "kelcam2/extensions.h"
#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

// While it lives, a new thread of this process gets no stack: one larger than any address space.
class ThreadsRefused {
public:
    ThreadsRefused() {
        pthread_getattr_default_np(&before_);
        pthread_attr_t huge{};
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, SIZE_MAX / 2);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ThreadsRefused() {
        pthread_setattr_default_np(&before_);
        pthread_attr_destroy(&before_);
    }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;

private:
    pthread_attr_t before_{};
};

using PlugAndPlayThread = ConsumerTest;

TEST_F(PlugAndPlayThread, ThatCannotStartFailsTheRegistrationAndLeavesNothingRegistered) {
    IF_HANDLE interface = openInterface();
    EVENT_HANDLE event = nullptr;
    {
        const ThreadsRefused refused;
        EXPECT_TRUE(failed(GCRegisterEvent(interface, KELCAM2_EVENT_PLUG_AND_PLAY, &event), GC_ERR_ERROR,
                           "PnP thread create with bad_alloc."));
    }
    EXPECT_EQ(event, nullptr);
    ASSERT_EQ(GCRegisterEvent(interface, KELCAM2_EVENT_PLUG_AND_PLAY, &event), GC_ERR_SUCCESS);
    EXPECT_EQ(GCUnregisterEvent(interface, KELCAM2_EVENT_PLUG_AND_PLAY), GC_ERR_SUCCESS);
}

} // namespace
} // namespace kelcam2::test
