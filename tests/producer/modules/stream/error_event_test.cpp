// A data stream made in this process, so that a test can hold a call inside one of its events while the
// stream closes, which no export keeps still.
#include <gtest/gtest.h>

#include <future>

#include "producer/events/event.h"
#include "producer/modules/stream/stream.h"
#include "support/started_network.h"
#include "support/wait.h"

namespace kelcam2::test {
namespace {

// The device of the stream, as the stream sees it.
class StreamErrorEvent : public StartedNetwork, public StreamParent {
protected:
    std::shared_ptr<EvisionDevice> getEvisionDevice() const override { return client_; }
    DEV_HANDLE deviceHandle() override { return nullptr; }
    void invalidateFeature(std::string_view /*name*/) override {}
    void setTLParamsLocked(std::uint32_t /*channel*/, bool /*locked*/) override {}

    // Without the privilege, which a device would hold, the stream could not set the packet size.
    const TestCamera camera_{{.writesNeedControl = false}};
    const std::shared_ptr<EvisionDevice> client_ = clientOf(camera_);
};

TEST_F(StreamErrorEvent, RefusesAFlushOnceItsStreamHasBegunToClose) {
    CStream stream(0, *this);
    ASSERT_EQ(stream.open(), GC_ERR_SUCCESS);
    EVENT_HANDLE handle = nullptr;
    ASSERT_EQ(stream.registerEvent(EVENT_ERROR, &handle), GC_ERR_SUCCESS);
    CEvent::Use use = CEvent::lookupEventHandle(handle);
    EXPECT_EQ(use->flush(), GC_ERR_SUCCESS);

    // The close waits for the call inside the event before it deletes it.
    auto closing = std::async(std::launch::async, [&] { stream.DSClose(); });
    EXPECT_TRUE(eventually([&] { return use->flush() == GC_ERR_NOT_IMPLEMENTED; }));
    use.reset();
    closing.get();
    EXPECT_FALSE(CEvent::lookupEventHandle(handle));
}

} // namespace
} // namespace kelcam2::test
