// The stand-in for KH_GigEFilterDrv.dll. An image ends with its trailer or with a packet of another block.
// While it has no buffer to fill it leaves the packets in the socket.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "support/drivers/image_assembly.h"
#include "support/drivers/port_tap.h"
#include "support/drivers/stand_in_library.h"

namespace kelcam2::test {

const std::array<std::uint32_t, 4> kInitialVersion{2, 3, 0, 0};

namespace {

// Offsets within the parameter record.
constexpr std::size_t kCamera = 4;
constexpr std::size_t kStreamPort = 8;
constexpr std::size_t kBytesPerPacket = 12;

constexpr std::uint32_t kWaitMs = 10;

template <class T>
T field(const std::uint8_t* record, std::size_t offset) {
    T value{};
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

class Stream {
public:
    explicit Stream(const std::uint8_t* parameters)
        : tap_(field<std::uint32_t>(parameters, kCamera), field<std::uint16_t>(parameters, kStreamPort)),
          bytesPerPacket_(field<std::uint32_t>(parameters, kBytesPerPacket)) {}

    bool started() const { return started_; }

    bool announce(std::uint8_t* memory, std::uint32_t size) {
        return announcements_++ != behaviour().refusedBuffer && sizes_.emplace(memory, size).second;
    }

    void give(std::uint8_t* memory) {
        started_ = true;
        const bool held = std::ranges::count(free_, memory) != 0 || (image_ && image_->memory() == memory);
        if (sizes_.contains(memory) && !held) {
            free_.push_back(memory);
        }
    }

    std::optional<ImageAssembly> nextImage() {
        if (!image_ && free_.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            return std::nullopt;
        }
        while (const auto packet = nextPacket()) {
            if (!image_) {
                image_.emplace(packet->blockId, std::span(free_.front(), sizes_[free_.front()]),
                               bytesPerPacket_);
                free_.pop_front();
            }
            if (packet->blockId == image_->blockId()) {
                image_->add(*packet);
            } else {
                earlyPacket_ = packet;
            }
            if (earlyPacket_ || image_->hasTrailer()) {
                finishedBlockId_ = image_->blockId();
                return std::exchange(image_, std::nullopt);
            }
        }
        return std::nullopt;
    }

private:
    std::optional<StreamPacket> nextPacket() {
        if (earlyPacket_) {
            return std::exchange(earlyPacket_, std::nullopt);
        }
        while (const auto datagram = tap_.receive(kWaitMs)) {
            const auto packet = StreamPacket::parse(*datagram);
            if (packet && packet->blockId != finishedBlockId_) {
                return packet;
            }
        }
        return std::nullopt;
    }

    PortTap tap_;
    std::uint32_t bytesPerPacket_;
    int announcements_ = 0;
    bool started_ = false;
    std::map<std::uint8_t*, std::uint32_t> sizes_;
    std::deque<std::uint8_t*> free_;
    std::optional<ImageAssembly> image_;
    std::optional<StreamPacket> earlyPacket_; // of the next image; it still lies in the tap's memory
    std::optional<std::uint16_t> finishedBlockId_;
};

} // namespace

STAND_IN_EXPORT int KH_FiltertreiberIsDriverInstalled() {
    return behaviour().installed ? 1 : 0;
}

STAND_IN_EXPORT int KH_FiltertreiberGetDrvVersion(std::uint32_t* version) {
    if (const DriverBehaviour now = behaviour(); now.installed) {
        std::ranges::copy(now.version, version);
    }
    return 0;
}

STAND_IN_EXPORT int KH_FiltertreiberOpenStream(void* parameters, void** stream) {
    DriverCall call{DriverFunction::OpenStream};
    std::memcpy(call.data.data(), parameters, call.data.size());
    logCall(call);
    if (!behaviour().failOpen) {
        *stream = new Stream(call.data.data());
    }
    return 0;
}

STAND_IN_EXPORT std::uint32_t KH_FiltertreiberPutBuffer(void* stream, void* memory, std::uint32_t size) {
    logCall({DriverFunction::PutBuffer, {reinterpret_cast<std::uintptr_t>(memory), size}});
    return static_cast<Stream*>(stream)->announce(static_cast<std::uint8_t*>(memory), size) ? 1 : 0;
}

STAND_IN_EXPORT int KH_FiltertreiberFreeBuffer(void* stream, void* memory) {
    logCall({DriverFunction::FreeBuffer, {reinterpret_cast<std::uintptr_t>(memory)}});
    static_cast<Stream*>(stream)->give(static_cast<std::uint8_t*>(memory));
    return 0;
}

STAND_IN_EXPORT int KH_FiltertreiberGetImage(void* stream, std::uint32_t count, void** memory,
                                             std::uint32_t* /*index*/, void* information,
                                             std::uint32_t* done) {
    Stream& own = *static_cast<Stream*>(stream);
    if (!own.started()) {
        logCall({DriverFunction::GetImage, {count}});
    }
    auto image = own.nextImage();
    *done = image ? 1 : 0;
    if (image) {
        *memory = image->memory();
        std::ranges::copy(image->finish(behaviour()), static_cast<std::uint8_t*>(information));
    }
    return 0;
}

STAND_IN_EXPORT int KH_FiltertreiberCloseStream(void* stream) {
    logCall({DriverFunction::CloseStream});
    delete static_cast<Stream*>(stream);
    return 0;
}

} // namespace kelcam2::test
