/*
 * Connects an emulated camera to the built library within one process, so that a measurement can
 * time and check what the library delivers. The constructor opens the device and stream, queues
 * the caller's buffers and starts the acquisition, after which acquire sends images on a second
 * thread while the calling thread waits for them in next. An image that was taken must go back
 * through requeue before its buffer can be filled again. The caller's buffers must stay in place
 * while the stream lives, since the library works on their addresses.
 */
#include "bench/support/library_stream.h"

#include <future>

#include "kelcam2/stream_registers.h"

namespace kelcam2::bench {
namespace {

constexpr std::chrono::seconds kLongestSilence{5};

} // namespace

Library::Library(const Load& load) {
    configure(
        formatString("<GEV><DeviceStreamChannelPacketSizeMax>%u</DeviceStreamChannelPacketSizeMax>"
                     "<StreamSocketSize>%d</StreamSocketSize></GEV>",
                     load.packetSize, kSocketSize));
}

LibraryStream::LibraryStream(Library& library, const Load& load, ImageBuffers& buffers, std::uint32_t seed)
    : library_(library),
      camera_(load.cameraOptions()),
      device_(library.openDevice(camera_)),
      stream_(library.openStream(device_)),
      newBuffer_(library.registerEvent(stream_, EVENT_NEW_BUFFER)) {
    camera_.configureStream(load.streamOptions(seed));
    for (auto& memory : buffers) {
        BUFFER_HANDLE buffer = nullptr;
        // The vector's own address goes along as the user pointer, by which isExact finds the
        // memory again.
        library.require(library.DSAnnounceBuffer(stream_, memory.data(), memory.size(), &memory, &buffer),
                        "DSAnnounceBuffer");
        requeue({buffer});
    }
    library.require(library.DSStartAcquisition(stream_, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE),
                    "DSStartAcquisition");
    // Another packet size would give another number of packets per image, and the figures would
    // belong to a different load.
    if (camera_.trailerPacketId() != load.trailerId()) {
        throw std::runtime_error("the library chose another packet size");
    }
}

LibraryStream::~LibraryStream() {
    library_.DSStopAcquisition(stream_, ACQ_STOP_FLAGS_DEFAULT);
    library_.DSClose(stream_);
    library_.DevClose(device_);
}

void LibraryStream::setResendRetryThreshold(std::uint32_t packets) {
    library_.write(stream_, KELCAM2_DS_RESEND_RETRY_THRESHOLD, packets);
}

std::uint64_t LibraryStream::packetsStored() const {
    return library_.read<std::uint64_t>(stream_, KELCAM2_DS_PACKET_RECEIVE_COMPLETE);
}

std::uint64_t LibraryStream::underruns() const {
    return library_.read<std::uint64_t>(stream_, KELCAM2_DS_DATA_BLOCK_DROPPED_BUFFER_UNDERRUN);
}

std::optional<LibraryStream::Image> LibraryStream::next() {
    return library_.nextEvent<Image>(newBuffer_, kLongestSilence);
}

void LibraryStream::requeue(const Image& image) {
    library_.require(library_.DSQueueBuffer(stream_, image.BufferHandle), "DSQueueBuffer");
}

bool LibraryStream::isExact(const Image& image) const {
    const auto info = [&]<class T>(BUFFER_INFO_CMD command, T) {
        return library_.info<T>(library_.DSGetBufferInfo, stream_, image.BufferHandle, command);
    };
    const auto& memory = *static_cast<const ImageBuffers::value_type*>(image.pUserPointer);
    return info(BUFFER_INFO_IS_INCOMPLETE, bool8_t{}) == 0 &&
           test::cam::showsBlock(memory, info(BUFFER_INFO_FRAMEID, std::uint64_t{}));
}

void LibraryStream::acquire(std::uint32_t count, const std::function<void(const Image&)>& take) {
    auto sending = std::async(std::launch::async, [&] { camera_.sendImages(count); });
    for (std::uint32_t taken = 0; taken < count; ++taken) {
        const auto image = next();
        // Lost images must not block the loop, so silence ends it and take may run fewer than
        // count times.
        if (!image) {
            break;
        }
        take(*image);
    }
    // Waits for the sending thread and rethrows its exception. If take throws first, the future's
    // destructor still waits, so the captured references stay valid.
    sending.get();
}

} // namespace kelcam2::bench
