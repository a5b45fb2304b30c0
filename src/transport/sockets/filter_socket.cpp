#include "transport/sockets/filter_socket.h"

#include <algorithm>
#include <utility>

#include "transport/gvsp/block.h"
#include "transport/sockets/filter_drivers.h"

namespace kelcam2 {
namespace {

using Field = DriverImageInfo::Field;

// Makes the driver's report the block's record. The driver has three ways to tell of damage; the record's
// completion status has to show each.
void storeReport(DriverImageInfo report, EvisionBlock& block) {
    const auto bufferSize = static_cast<std::uint32_t>(block.memory().size());
    report.set(Field::SizeFilled, std::min(report.get(Field::SizeFilled), bufferSize));
    report.set(Field::Timeout, block.driverInfo().get(Field::Timeout));
    if (report.get(Field::CompletionStatus) != 0) {
        report.set(Field::IncompleteMarker, 1);
    } else if (report.get(Field::MissingPackets) != 0 || report.get(Field::IncompleteMarker) != 0) {
        report.set(Field::IncompleteMarker, 1);
        report.set(Field::CompletionStatus, static_cast<std::uint32_t>(CompletionStatus::Incomplete));
    }
    block.driverInfo() = report;
}

} // namespace

FilterSocket::FilterSocket(Endpoint remote) : BerkeleySocket(remote, std::nullopt) {}

FilterSocket::~FilterSocket() {
    closeStream();
}

EvisionStatus FilterSocket::openPacketStream(std::uint16_t payloadBytesPerPacket, std::uint32_t bufferCount) {
    packetStream_ = getFilterPacketConnector()->openStream(remote().address, getLocalPort(),
                                                           payloadBytesPerPacket, bufferCount);
    return packetStream_ != nullptr ? EV_OK : EV_ERR_SOCKET;
}

EvisionStatus FilterSocket::recv(std::chrono::milliseconds timeout, Datagram& datagram) {
    const auto packet = packetStream_ != nullptr
                            ? getFilterPacketConnector()->getPacket(packetStream_, timeout)
                            : std::nullopt;
    if (!packet) {
        return EV_ERR_TIMEOUT;
    }
    datagram = {*packet, remote()};
    return EV_OK;
}

EvisionStatus FilterSocket::openImageStream(FilterStreamParameters parameters,
                                            std::span<EvisionBlock* const> blocks) {
    if (blocks.empty()) {
        return EV_ERR_NO_BUFFERS;
    }
    const FilterConnector& driver = *getFilterConnector();
    DriverImageInfo scratch = blocks.front()->driverInfo();
    parameters.camera = remote().address;
    parameters.streamPort = getLocalPort();
    parameters.payloadBytesPerPacket = scratch.get(Field::DataBytesPerPacket);
    parameters.bufferTimeout = scratch.get(Field::Timeout);
    imageStream_ = driver.OpenStream(parameters);
    if (imageStream_ == nullptr) {
        return EV_ERR_RESOURCE;
    }

    blocks_.assign(blocks.begin(), blocks.end());
    for (EvisionBlock* block : blocks_) {
        block->setRegisteredWithDriver(driver.PutBuffer(imageStream_, block->memory()));
    }
    // The driver expects one request for each announced buffer before it is given any to fill.
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        driver.GetImage(imageStream_, scratch.bytes);
    }
    for (EvisionBlock* block : blocks_) {
        // One that is still acquiring was left with an earlier stream.
        if (block->isRegisteredWithDriver() &&
            (block->getState() == BufferState::Acquiring ||
             block->compareAndSetState(BufferState::Queued, BufferState::Acquiring))) {
            driver.FreeBuffer(imageStream_, block->memory().data());
        }
    }
    return EV_OK;
}

void FilterSocket::handOverQueuedBlocks() {
    for (EvisionBlock* block : blocks_) {
        // The state changes first: a flush may be taking the buffer back to the consumer at this moment.
        if (block->isRegisteredWithDriver() &&
            block->compareAndSetState(BufferState::Queued, BufferState::Acquiring)) {
            block->driverInfo().set(Field::LeaderValid, 0);
            block->driverInfo().set(Field::TrailerValid, 0);
            getFilterConnector()->FreeBuffer(imageStream_, block->memory().data());
        }
    }
}

EvisionStatus FilterSocket::waitImage(std::uint32_t& bufferIndex) {
    if (imageStream_ == nullptr) {
        return EV_ERR_NO_BUFFERS;
    }
    handOverQueuedBlocks();

    DriverImageInfo report;
    const void* memory = getFilterConnector()->GetImage(imageStream_, report.bytes);
    const auto found = std::ranges::find_if(
        blocks_, [&](const EvisionBlock* block) { return block->memory().data() == memory; });
    // A buffer that a flush has taken back is the consumer's again, and so is its record.
    if (memory == nullptr || found == blocks_.end() || (*found)->getState() != BufferState::Acquiring) {
        return EV_ERR_TIMEOUT;
    }
    EvisionBlock& block = **found;
    storeReport(report, block);
    bufferIndex = static_cast<std::uint32_t>(found - blocks_.begin());
    return block.compareAndSetState(BufferState::Acquiring, BufferState::Delivered) ? EV_OK : EV_ERR_TIMEOUT;
}

void FilterSocket::closeStream() {
    if (packetStream_ != nullptr) {
        getFilterPacketConnector()->closeStream(std::exchange(packetStream_, nullptr));
    }
    if (imageStream_ != nullptr) {
        getFilterConnector()->CloseStream(std::exchange(imageStream_, nullptr));
    }
    blocks_.clear();
}

} // namespace kelcam2
