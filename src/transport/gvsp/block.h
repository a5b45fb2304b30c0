// The record of one consumer buffer: its memory, its state, and what is known about the block that was
// received into it. This is where the transport and the GenTL modules meet.
//
// The state hands the record from thread to thread. While it is Acquiring only the receiving side
// writes the record, otherwise only the data stream does; each writes first and changes the state last.
#pragma once

#include <atomic>
#include <cstdint>

#include "transport/bytes.h"
#include "transport/gvsp/driver_image_info.h"
#include "transport/gvsp/packet_format.h"

namespace kelcam2 {

enum class BufferState : std::uint32_t { Queued = 0, Acquiring = 1, Delivered = 2, Announced = 3 };

// The older filter driver may report other values; all but Complete mean a damaged image.
enum class CompletionStatus : std::uint32_t {
    Complete = 0,
    BufferTooSmall = 1,
    Incomplete = 2,
    Undecided = 4,
};

// What the packet resend handler knows about a block.
struct BlockStatus {
    GvspLeaderInfo leader;
    GvspTrailerInfo trailer;
    bool leaderValid = false; // a leader has arrived, whatever its payload type
    bool trailerValid = false;
    bool extendedIds = false;
    PayloadType payloadType = PayloadType::None; // of whichever of the two arrived first
    std::uint32_t sizeFilled = 0;
    CompletionStatus completion = CompletionStatus::Undecided;
    std::uint64_t blockId = 0;
};

class EvisionBlock {
public:
    // A new record is Queued.
    EvisionBlock(std::uint8_t* memory, std::uint32_t size);

    MutableBytes memory() const { return memory_; }

    BufferState getState() const { return state_.load(); }
    void setState(BufferState state) { state_.store(state); }
    bool compareAndSetState(BufferState expected, BufferState next) {
        return state_.compare_exchange_strong(expected, next);
    }

    // Forgets the block. What the setters below have set stays.
    void reset();
    // Also takes the process-wide ResendHostTimeout as the driver's time-out.
    void resetForAcquisition();

    // The position in the data stream's list, which the delivery callback is given.
    std::uint32_t getBufferIndex() const { return bufferIndex_; }
    void setBufferIndex(std::uint32_t index) { bufferIndex_ = index; }

    // Selects the driver's record as the source of every query. Set it before the next two.
    void setOlderDriverMode(bool on) { olderDriverMode_ = on; }

    // The packet size less the handler's header overhead. Only a block whose packets have this very size
    // can be complete, so on the test interface it has to be the size of the test source's datagrams.
    void setPacketPayloadSize(std::uint32_t bytes);
    std::uint32_t getPacketPayloadSize() const { return packetPayloadSize_; }

    // No effect without the older driver.
    void setDriverTimeout(std::uint32_t ms);

    bool isRegisteredWithDriver() const { return registeredWithDriver_; }
    void setRegisteredWithDriver(bool registered) { registeredWithDriver_ = registered; }

    // Whether the block came from one of the maker's own cameras.
    bool isMakerCamera() const { return makerCamera_; }
    void setMakerCamera(bool makerCamera) { makerCamera_ = makerCamera; }

    // For the two writers: the packet resend handler and the filter socket.
    BlockStatus& status() { return status_; }
    DriverImageInfo& driverInfo() { return driverInfo_; }

    bool isLeaderValid() const;
    bool isTrailerValid() const;
    GvspLeaderInfo getLeader() const;
    GvspTrailerInfo getTrailer() const;
    PayloadType getPayloadType() const;
    CompletionStatus getCompletionStatus() const;
    std::uint32_t getSizeFilled() const;
    std::uint64_t getBlockId() const;
    std::uint64_t getFrameIdMax() const;
    std::uint64_t getTimestamp() const { return getLeader().timestamp; }

    // Only the older driver counts these; -1 without it.
    std::int64_t getResendRequestCount() const;
    std::int64_t getResendReceivedCount() const;

private:
    friend class BufferLease;

    std::int64_t driverCount(DriverImageInfo::Field field) const;

    const MutableBytes memory_;
    std::atomic<BufferState> state_{BufferState::Queued};
    std::uint32_t leaseCount_ = 0; // how often the packet resend handler has taken the buffer
    std::uint32_t bufferIndex_ = 0;
    std::uint32_t packetPayloadSize_ = 0;
    bool olderDriverMode_ = false;
    bool registeredWithDriver_ = false;
    bool makerCamera_ = false;
    BlockStatus status_;
    DriverImageInfo driverInfo_;
};

} // namespace kelcam2
