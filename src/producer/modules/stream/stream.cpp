/*
 * Opens and closes the data stream of one channel. open() chooses between filter driver and
 * socket, agrees the packet size, reads the tick frequency and creates the handler that delivers
 * blocks; release() takes this down for both DSClose() and the destructor. Both paths hold
 * controlMutex_ throughout and take mutex_ inside it, briefly, for what the delivery also uses.
 * Keep to that order of locks.
 */
#include "producer/modules/stream/stream.h"

#include <new>

#include "platform/text.h"
#include "trace/trace.h"
#include "transport/gvsp/block_handler.h"
#include "transport/gvsp/packet_resend_handler.h"
#include "transport/network/network_adapter.h"

namespace kelcam2 {
namespace {

bool isOnTestInterface(const EvisionDevice& client) {
    return client.getAdapterName() == kTestAdapterName && client.getHostIp() == kLoopbackAddress;
}

} // namespace

CStream::CStream(std::uint32_t channel, StreamParent& parent) : CStreamBase(channel, parent) {
    chooseDriverModel(*parent_.getEvisionDevice());
    addRegisters(streamRegisters());
    addRegisters(resendRegisters());
    addRegisters(statisticRegisters());
    traceInfo("%s; ctor; called", getID());
}

CStream::~CStream() {
    const std::lock_guard control(controlMutex_);
    try {
        release();
    } catch (const std::bad_alloc&) {
        // Only an event for the device was lost. The channel is closed, and the members see to the rest.
    }
}

GC_ERROR CStream::open() {
    const std::lock_guard control(controlMutex_);
    if (open_) {
        return GC_ERR_RESOURCE_IN_USE;
    }
    // The shared pointer keeps this client alive until open() ends, even if the device is given
    // another one meanwhile.
    const std::shared_ptr<EvisionDevice> client = parent_.getEvisionDevice();
    chooseDriverModel(*client);
    // A failure here or below leaves open_ false and no handler behind, so open() can simply be
    // called again. A packet size already written stays in the camera.
    if (const GC_ERROR result = agreePacketSize(*client); result != GC_ERR_SUCCESS) {
        return result;
    }
    if (const GC_ERROR result = readTickFrequency(*client); result != GC_ERR_SUCCESS) {
        return result;
    }
    createStreamHandler();
    open_ = true;
    return GC_ERR_SUCCESS;
}

void CStream::DSClose() {
    const std::lock_guard control(controlMutex_);
    release();
    traceInfo("%s; DSClose; called", getID());
}

void CStream::release() {
    // In this order, so that no event is registered again and nothing points to a buffer when it goes.
    open_ = false;
    unregisterAllEvents();
    if (grabbing_ || receivingClient_) {
        stopAcquisition(ACQ_STOP_FLAGS_KILL);
    }
    deleteStreamHandler();
    // Taken only now that the handler is gone: its thread may need this lock to deliver a last
    // block, and destroying the handler waits for that thread.
    const std::lock_guard lock(mutex_);
    buffers_.clear();
}

void CStream::chooseDriverModel(EvisionDevice& client) {
    const bool driverBound = client.checkFilterDriver();
    boundDriver_ = client.getBoundFilterDriver();
    onTestInterface_ = isOnTestInterface(client);
    // The test interface gets a socket even when a driver is bound. boundDriver_ may then still
    // name that driver, which is why usesDriver() asks for the model as well.
    driverModel_ = driverBound && !onTestInterface_ ? DriverModel::Filter : DriverModel::Socket;
}

SocketType CStream::socketType() const {
    if (driverModel_ == DriverModel::Filter) {
        return SocketType::Filter;
    }
    return onTestInterface_ ? SocketType::Test : SocketType::Plain;
}

bool CStream::usesDriver(FilterDriver driver) const {
    return driverModel_ == DriverModel::Filter && boundDriver_ == driver;
}

bool CStream::tellsWhenAcquiring() const {
    return driverModel_ == DriverModel::Socket || usesDriver(FilterDriver::Performance);
}

GC_ERROR CStream::agreePacketSize(EvisionDevice& client) {
    const bool detect = packetSizes_.applyPacketSizeSettings();
    traceInfo("%s; open; starting max mtu detection", getID());
    if (const EvisionStatus status = readPacketSize(client); status != EV_OK) {
        return failAccess("open", "Read packet size failed with 0x%x", status);
    }
    if (detect) {
        // A failed test only warns. Whatever size stands here afterwards, at first the minimum,
        // becomes the detected maximum, and opening goes on.
        std::uint32_t size = kMinPacketSize;
        if (const EvisionStatus status = client.testPacketSize(size, packetSizes_.maximum());
            status != EV_OK) {
            traceWarning("%s; open; problems with detecting max mtu (%d)", getID(), status);
        }
        packetSizes_.setDetectedMaximum(size);
    }
    // A camera that holds 1500 when 8000 was detected gets a write; one that holds 8000 already is
    // left alone.
    if (packetSizes_.configured() == packetSizes_.current()) {
        return GC_ERR_SUCCESS;
    }
    const EvisionStatus status = writeConfiguredPacketSize(client);
    return status == EV_OK ? GC_ERR_SUCCESS
                           : failAccess("open", "Write max packet size failed with 0x%x", status);
}

EvisionStatus CStream::readPacketSize(EvisionDevice& client) {
    std::uint32_t value = 0;
    const EvisionStatus status =
        client.readReg(bootstrap::ofChannel(bootstrap::kStreamPacketSize, channel_), value);
    if (status == EV_OK) {
        // The register holds flags beside the size. Without the mask the comparison with the
        // configured size would fail.
        packetSizes_.setCurrentPacketSize(value & bootstrap::kPacketSizeMask);
    }
    return status;
}

EvisionStatus CStream::writeConfiguredPacketSize(EvisionDevice& client) {
    const std::uint32_t size = packetSizes_.configured();
    const EvisionStatus status = client.writeReg(bootstrap::ofChannel(bootstrap::kStreamPacketSize, channel_),
                                                 size | bootstrap::kDoNotFragment);
    // After a failed write the size read earlier still counts as the camera's.
    if (status == EV_OK) {
        packetSizes_.setCurrentPacketSize(size);
        parent_.invalidateFeature("GevSCPSPacketSize");
        parent_.invalidateFeature("DeviceStreamChannelPacketSize");
    }
    return status;
}

GC_ERROR CStream::readTickFrequency(EvisionDevice& client) {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (const EvisionStatus status = client.readReg(bootstrap::kTickFrequencyHigh, high); status != EV_OK) {
        return failAccess("open", "Read timestamp frequency high failed with 0x%x", status);
    }
    if (const EvisionStatus status = client.readReg(bootstrap::kTickFrequencyLow, low); status != EV_OK) {
        return failAccess("open", "Read timestamp frequency low failed with 0x%x", status);
    }
    // Locked only after both reads, so that waiting for the camera does not hold up the delivery.
    const std::lock_guard lock(mutex_);
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    driverStatistics_.setTickFrequency(std::uint64_t{high} << 32U | low);
    return GC_ERR_SUCCESS;
}

GC_ERROR CStream::failAccess(const char* operation, platform::Format<EvisionStatus> text,
                             EvisionStatus status) const {
    return fail(GC_ERR_ERROR, operation, formatString(text, status));
}

void CStream::createStreamHandler() {
    // The callback holds a bare pointer to this stream, so the handler must not outlive it.
    // release() sees to that in the destructor.
    const DeliveryCallback callback = [this](std::uint32_t bufferIndex) { handleBlock(bufferIndex); };
    // The older driver delivers assembled blocks, so its handler has no packets to ask for again
    // and takes no resend timeout.
    if (usesDriver(FilterDriver::Older)) {
        replaceStreamHandler(std::make_unique<EvisionBlockHandler>(callback));
    } else {
        replaceStreamHandler(
            std::make_unique<EvisionPacketResendHandler>(callback, settings.resendHostTimeout));
    }
}

void CStream::replaceStreamHandler(std::unique_ptr<EvisionStreamHandler> handler) {
    // The old one goes after the lock is released, since it waits for a thread that may deliver.
    const std::lock_guard lock(mutex_);
    // The swap moves the old handler into the parameter, which is destroyed after the local lock
    // guard. A plain assignment would destroy it with the lock still held.
    handler_.swap(handler);
}

} // namespace kelcam2
