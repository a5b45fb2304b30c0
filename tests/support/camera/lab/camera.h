// The lab's side of TestCamera: a device, the thread that serves its sockets, the faults on the way, and
// the logs of what arrived.
#pragma once

#include <map>
#include <mutex>
#include <thread>

#include "support/camera/lab/device.h"
#include "support/camera/lab/faults.h"
#include "support/camera/lab/log.h"

namespace kelcam2::test::cam {

// Fills in the address, the MAC and the serial number where they are left open.
CameraOptions completed(CameraOptions options);

class Camera {
public:
    explicit Camera(const CameraOptions& options);

    Buffer peek(std::uint32_t address, std::uint32_t size);
    void poke(std::uint32_t address, const Buffer& bytes);
    void holdByOtherHost(std::uint32_t privilege, std::uint16_t switchOverKey);
    void vanish();
    void reappear(std::uint32_t address);

    void inject(const AnswerFault& fault);
    void clearFaults();
    void releaseAnswers();

    std::vector<ReceivedCommand> commands(std::optional<std::uint16_t> opcode);
    std::vector<ReceivedResend> resendRequests();
    std::vector<ReceivedKeepAlive> keepAlives(std::uint32_t channel);
    std::vector<ReceivedEventAcknowledge> eventAcknowledges();
    void clearLogs();
    std::uint32_t actionsTaken();

    Buffer sendEvent(const CameraEvent& event);
    void sendRaw(const Buffer& bytes, std::uint32_t channel);

    void configureStream(const StreamOptions& options, std::uint32_t channel);
    Layout layout(std::uint32_t channel);
    std::uint32_t trailerPacketId(std::uint32_t channel);
    void stopStreaming();
    std::uint64_t sendImages(std::uint32_t count, std::uint32_t channel);
    std::uint64_t sendPartialImage(const PartialImage& image, std::uint32_t channel);
    void sendPackets(std::uint64_t blockId, std::uint32_t first, std::uint32_t last, std::uint32_t channel);
    StreamCounts counts(std::uint32_t channel);

private:
    using Lock = std::unique_lock<std::mutex>;

    struct Logs {
        Log<ReceivedCommand> commands;
        Log<ReceivedResend> resends;
        Log<ReceivedEventAcknowledge> eventAcknowledges;
        std::map<std::uint32_t, Log<ReceivedKeepAlive>> keepAlives;
    };

    struct HeldBack {
        Transmission transmission;
        Peer to;
    };

    // Locks, and first deals with all that has arrived: a test sees the effect of what it sent before.
    Lock catchUp();
    // Streaming calls wait without the lock, so that commands are answered meanwhile.
    Streamer& streamer(std::uint32_t channel);

    void run(const std::stop_token& stop);
    void serveSockets();
    void handle(const Device::Listener& listener, Arrival arrival);
    void respond(const ReceivedCommand& command);
    void dropHeldBack();
    void transmit(const Transmission& transmission, Peer to);
    void transmitWhatIsDue();

    const CameraOptions options_;
    const Descriptor epoll_;

    std::mutex mutex_; // guards all below but the thread
    Device device_;
    Faults faults_;
    Logs logs_;
    std::multimap<Clock::time_point, HeldBack> heldBack_;
    std::vector<HeldBack> heldUntilReleased_;
    std::uint16_t lastEventId_ = 0;

    std::jthread thread_{[this](const std::stop_token& stop) { run(stop); }};
};

} // namespace kelcam2::test::cam
