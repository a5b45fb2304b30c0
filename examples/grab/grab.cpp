// A small GenTL consumer: lists the cameras, acquires from the first for a few seconds, and saves the
// last image.
//
// Usage: grab PRODUCER.cti IMAGE.pgm
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "kelcam2/stream_registers.h"
#include "producer.h"

namespace {

// A real application finds features by name, through GenApi and the XML description that each port
// serves. To do without GenApi, this one knows the addresses: the emulated camera's here, and the
// stream's from kelcam2/stream_registers.h.
constexpr std::uint64_t kPayloadSize = 0xA00C;
// Both are command registers: execute writes a 1 to them.
constexpr std::uint64_t kAcquisitionStart = 0xA014;
constexpr std::uint64_t kAcquisitionStop = 0xA018;

constexpr std::pair<const char*, std::uint64_t> kStatistics[] = {
    {"DataBlockComplete", KELCAM2_DS_DATA_BLOCK_COMPLETE},
    {"DataBlockInComplete", KELCAM2_DS_DATA_BLOCK_IN_COMPLETE},
    {"DataBlockMissing", KELCAM2_DS_DATA_BLOCK_MISSING},
    {"DataBlockDroppedBufferUnderrun", KELCAM2_DS_DATA_BLOCK_DROPPED_BUFFER_UNDERRUN},
    {"PacketReceiveComplete", KELCAM2_DS_PACKET_RECEIVE_COMPLETE},
    {"PacketResendReceive", KELCAM2_DS_PACKET_RESEND_RECEIVE},
};

// The time is checked as buffers arrive, so the acquisition ends with the first one after this
// many seconds.
constexpr int kSeconds = 3;
constexpr int kBufferCount = 8;
constexpr std::uint64_t kDiscoveryMs = 500;
// The wait for a single buffer, after which receive gives up.
constexpr std::uint64_t kImageTimeoutMs = 5000;

// The interface handle stays open, because grab opens the device through it.
struct Camera {
    IF_HANDLE iface;
    std::string id;
};

struct Image {
    size_t width = 0;
    size_t height = 0;
    std::string pixels; // Mono8
};

// Runs a query that takes a character buffer and its size. The buffer is read as a zero-terminated
// string after check has passed, since a failed query may leave it unset.
template <class Query>
std::string text(const Producer& gentl, Query query) {
    char buffer[256];
    size_t size = sizeof buffer;
    gentl.check(query(buffer, &size));
    return buffer;
}

// T must be the type that GenTL defines for the command, because the reported type and size are
// not compared with it.
template <class T>
T bufferInfo(const Producer& gentl, DS_HANDLE stream, BUFFER_HANDLE buffer, BUFFER_INFO_CMD command) {
    INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
    T value{};
    size_t size = sizeof value;
    gentl.check(gentl.DSGetBufferInfo(stream, buffer, command, &type, &value, &size));
    return value;
}

// Returns the bytes as they lie in the register. Values from the camera still have to go through
// swapped.
template <class T>
T readPort(const Producer& gentl, PORT_HANDLE port, std::uint64_t address) {
    T value{};
    size_t size = sizeof value;
    gentl.check(gentl.GCReadPort(port, address, &value, &size));
    return value;
}

// The camera's registers are big-endian, those of the producer's own modules little-endian.
std::uint32_t swapped(std::uint32_t value) {
    // Reverses the four bytes: 0x11223344 becomes 0x44332211. A 1 becomes 0x01000000, which a
    // little-endian host stores as 00 00 00 01, the camera's order.
    return value << 24 | (value & 0xFF00) << 8 | (value >> 8 & 0xFF00) | value >> 24;
}

void execute(const Producer& gentl, PORT_HANDLE camera, std::uint64_t command) {
    const std::uint32_t one = swapped(1);
    size_t size = sizeof one;
    gentl.check(gentl.GCWritePort(camera, command, &one, &size));
}

// Opens every interface and leaves it open for the handles in the result. The lists of interfaces
// and devices must be updated before they are counted, as the counts and indices refer to the last
// update.
std::vector<Camera> listCameras(const Producer& gentl, TL_HANDLE system) {
    std::vector<Camera> cameras;
    std::uint32_t interfaces = 0;
    gentl.check(gentl.TLUpdateInterfaceList(system, nullptr, 0));
    gentl.check(gentl.TLGetNumInterfaces(system, &interfaces));
    for (std::uint32_t i = 0; i < interfaces; ++i) {
        const auto name =
            text(gentl, [&](char* id, size_t* size) { return gentl.TLGetInterfaceID(system, i, id, size); });
        IF_HANDLE iface = nullptr;
        std::uint32_t devices = 0;
        gentl.check(gentl.TLOpenInterface(system, name.c_str(), &iface));
        gentl.check(gentl.IFUpdateDeviceList(iface, nullptr, kDiscoveryMs));
        gentl.check(gentl.IFGetNumDevices(iface, &devices));
        std::printf("Interface %s\n", name.c_str());
        for (std::uint32_t d = 0; d < devices; ++d) {
            const auto id = text(
                gentl, [&](char* out, size_t* size) { return gentl.IFGetDeviceID(iface, d, out, size); });
            const auto model = text(gentl, [&](char* out, size_t* size) {
                INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
                return gentl.IFGetDeviceInfo(iface, id.c_str(), DEVICE_INFO_MODEL, &type, out, size);
            });
            std::printf("  %s (%s)\n", model.c_str(), id.c_str());
            cameras.push_back({iface, id});
        }
    }
    return cameras;
}

// Takes each filled buffer from the event and gives it back to the stream. Returns the last whole image.
Image receive(const Producer& gentl, DS_HANDLE stream, EVENT_HANDLE newBuffer) {
    using Clock = std::chrono::steady_clock;
    // Holds a copy of the pixels, so it stays valid once the buffer is queued again or the stream
    // is closed.
    Image last;
    int images = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> elapsed{};
    for (int second = 1; second <= kSeconds;) {
        EVENT_NEW_BUFFER_DATA data{};
        size_t size = sizeof data;
        // A time-out or other failure ends the loop without an exception, so the images received
        // so far still count.
        if (gentl.EventGetData(newBuffer, &data, &size, kImageTimeoutMs) != GC_ERR_SUCCESS) {
            break;
        }
        BUFFER_HANDLE buffer = data.BufferHandle;
        // All information is read before the buffer is queued again, because from then on the
        // stream may overwrite it.
        if (bufferInfo<bool8_t>(gentl, stream, buffer, BUFFER_INFO_IS_INCOMPLETE) == 0) {
            last.width = bufferInfo<size_t>(gentl, stream, buffer, BUFFER_INFO_WIDTH);
            last.height = bufferInfo<size_t>(gentl, stream, buffer, BUFFER_INFO_HEIGHT);
            last.pixels.assign(bufferInfo<const char*>(gentl, stream, buffer, BUFFER_INFO_BASE),
                               bufferInfo<size_t>(gentl, stream, buffer, BUFFER_INFO_SIZE_FILLED));
            ++images;
        }
        // Incomplete buffers go back too, or the stream would run out of its eight.
        gentl.check(gentl.DSQueueBuffer(stream, buffer));
        elapsed = Clock::now() - start;
        // Prints at most one line per buffer. If nothing arrives between 1.9 s and 3.4 s, the
        // buffer at 3.4 s prints the line for second 2 and the next one that for second 3.
        if (elapsed.count() >= second) {
            std::printf("  %d s: %d images\n", second++, images);
            std::fflush(stdout);
        }
    }
    if (images == 0) {
        throw std::runtime_error("The camera sent no complete image.");
    }
    // An image was received, so elapsed has been set. It ends at the last buffer and leaves out a
    // final time-out.
    std::printf("%.1f images per second\n", images / elapsed.count());
    return last;
}

// Runs one acquisition on the device's first data stream. The event is registered and the buffers
// are queued before the start, so that the first image finds both ready.
Image acquire(const Producer& gentl, DEV_HANDLE device) {
    PORT_HANDLE camera = nullptr;
    DS_HANDLE stream = nullptr;
    EVENT_HANDLE newBuffer = nullptr;
    const auto id =
        text(gentl, [&](char* out, size_t* size) { return gentl.DevGetDataStreamID(device, 0, out, size); });
    // This is the port of the camera itself, whose registers start and stop it. The device handle
    // stands for the producer's module on the host.
    gentl.check(gentl.DevGetPort(device, &camera));
    gentl.check(gentl.DevOpenDataStream(device, id.c_str(), &stream));
    gentl.check(gentl.GCRegisterEvent(stream, EVENT_NEW_BUFFER, &newBuffer));

    // The camera states how many bytes one image takes, and each buffer is made that large.
    const size_t payloadSize = swapped(readPort<std::uint32_t>(gentl, camera, kPayloadSize));
    for (int i = 0; i < kBufferCount; ++i) {
        BUFFER_HANDLE buffer = nullptr;
        // The producer allocates this memory and owns it, so nothing here frees it.
        gentl.check(gentl.DSAllocAndAnnounceBuffer(stream, payloadSize, nullptr, &buffer));
        gentl.check(gentl.DSQueueBuffer(stream, buffer));
    }

    // The host starts first and stops last.
    gentl.check(gentl.DSStartAcquisition(stream, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE));
    execute(gentl, camera, kAcquisitionStart);
    Image image = receive(gentl, stream, newBuffer);
    execute(gentl, camera, kAcquisitionStop);
    gentl.check(gentl.DSStopAcquisition(stream, ACQ_STOP_FLAGS_DEFAULT));

    // Read after the stop, so that the counters cover the whole acquisition, and while the stream
    // is still open.
    for (const auto& [name, address] : kStatistics) {
        std::printf("  %-32s%llu\n", name, readPort<unsigned long long>(gentl, stream, address));
    }
    return image;
}

void save(const Image& image, const char* path) {
    // Without binary mode, Windows would write each pixel of value 10 as two bytes.
    std::ofstream file(path, std::ios::binary);
    // The header of a binary PGM file, with 255 as the highest grey value. Mono8 has one byte per
    // pixel, so the pixels follow unchanged.
    file << "P5\n" << image.width << ' ' << image.height << "\n255\n" << image.pixels;
    // The flush brings out write errors that buffering would hide until the destructor, such as a
    // full disk. A file that could not be opened fails here as well.
    if (!file.flush()) {
        throw std::runtime_error(std::string("Cannot write ") + path);
    }
    std::printf("Saved the last image (%zu x %zu) as %s\n", image.width, image.height, path);
}

void grab(const Producer& gentl, const char* imagePath) {
    TL_HANDLE system = nullptr;
    gentl.check(gentl.GCInitLib());
    gentl.check(gentl.TLOpen(&system));
    const std::vector<Camera> cameras = listCameras(gentl, system);
    if (cameras.empty()) {
        throw std::runtime_error("No camera was found.");
    }

    DEV_HANDLE device = nullptr;
    // Control access is needed because acquire writes to the camera's registers.
    gentl.check(gentl.IFOpenDevice(cameras[0].iface, cameras[0].id.c_str(), DEVICE_ACCESS_CONTROL, &device));
    std::printf("Acquiring for %d seconds\n", kSeconds);
    save(acquire(gentl, device), imagePath);

    // Closing a module closes all that lies below it.
    gentl.check(gentl.DevClose(device));
    gentl.check(gentl.GCCloseLib());
}

} // namespace

// Returns 2 for wrong arguments, 1 for a failure while grabbing and 0 for success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: grab PRODUCER.cti IMAGE.pgm\n");
        return 2;
    }
    try {
        // The temporary Producer lives until grab returns, so the reference passed down stays
        // valid throughout.
        grab(Producer(argv[1]), argv[2]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "grab: %s\n", error.what());
        return 1;
    }
}
