#include "producer/threads/message_thread.h"

#include <array>

#include "producer/events/device_event.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

constexpr std::size_t kLongestMessage = 600;

// A receive without a working channel does not wait by itself.
constexpr std::chrono::milliseconds kRestWithoutChannel{10};

} // namespace

void CMessageThread::run() {
    std::array<std::uint8_t, kLongestMessage> buffer{};
    while (!stopRequested()) {
        std::size_t size = 0;
        const auto client = owner_.getEvisionDevice();
        const EvisionStatus status = client ? client->receiveMessage(buffer, size) : EV_ERR_NOT_CONNECTED;
        if (status == EV_OK) {
            event_.fire(Bytes(buffer).first(size));
        } else if (status != EV_ERR_TIMEOUT && status != EV_DEVICE_NO_MESSAGE) {
            wait(kRestWithoutChannel);
        }
    }
}

} // namespace kelcam2
