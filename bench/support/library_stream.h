// A running acquisition from an emulated camera, through the exports of the built library.
#pragma once

#include <functional>
#include <optional>

#include "bench/support/load.h"
#include "support/consumer.h"

namespace kelcam2::bench {

// The library with the load's packet size and kSocketSize. All other settings are the defaults.
class Library : public test::Consumer {
public:
    explicit Library(const Load& load);
};

class LibraryStream {
public:
    using Image = EVENT_NEW_BUFFER_DATA;

    LibraryStream(Library& library, const Load& load, ImageBuffers& buffers, std::uint32_t seed = 1);
    ~LibraryStream();
    LibraryStream(const LibraryStream&) = delete;
    LibraryStream& operator=(const LibraryStream&) = delete;

    test::TestCamera& camera() { return camera_; }
    void setResendRetryThreshold(std::uint32_t packets);
    std::uint64_t packetsStored() const;
    std::uint64_t underruns() const;

    // Nothing when the stream has stayed silent through all its resend time-outs.
    std::optional<Image> next();
    void requeue(const Image& image);
    // Complete, and every byte as the camera sent it.
    bool isExact(const Image& image) const;

    // Has the camera send the images, and hands on each that arrives.
    void acquire(std::uint32_t count, const std::function<void(const Image&)>& take);

private:
    Library& library_;
    test::TestCamera camera_;
    DEV_HANDLE device_;
    DS_HANDLE stream_;
    EVENT_HANDLE newBuffer_;
};

} // namespace kelcam2::bench
