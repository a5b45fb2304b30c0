// The GenTL side of a data stream: its identity, its buffers, the new-buffer event and the info queries.
//
// Lock order: controlMutex_, the packet handler's lock, mutex_, the event's locks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "producer/events/new_buffer_event.h"
#include "producer/modules/buffer/buffer.h"
#include "producer/modules/module_port.h"
#include "producer/modules/stream/stream_parent.h"

namespace kelcam2 {

class CStreamBase : public CModulePort {
public:
    const std::string& getID() const { return id_; }
    bool isOpen() const final { return open_; }
    // A closed stream keeps its errors.
    bool refusesErrorFlush() const final { return !isOpen(); }
    bool isGrabbing() const { return grabbing_; }

    [[nodiscard]] GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) final;
    [[nodiscard]] GC_ERROR DSGetInfo(STREAM_INFO_CMD command, const InfoReply& reply) const;
    [[nodiscard]] GC_ERROR DSGetParentDev(DEV_HANDLE& device) const;

    [[nodiscard]] GC_ERROR DSAnnounceBuffer(void* memory, size_t size, void* userPointer,
                                            BUFFER_HANDLE& buffer);
    [[nodiscard]] GC_ERROR DSAllocAndAnnounceBuffer(size_t size, void* userPointer, BUFFER_HANDLE& buffer);
    [[nodiscard]] GC_ERROR DSRevokeBuffer(BUFFER_HANDLE buffer, void** memory, void** userPointer);
    [[nodiscard]] GC_ERROR DSQueueBuffer(BUFFER_HANDLE buffer);
    [[nodiscard]] GC_ERROR DSFlushQueue(ACQ_QUEUE_TYPE operation);
    [[nodiscard]] GC_ERROR DSGetBufferID(std::uint32_t index, BUFFER_HANDLE& buffer) const;

    [[nodiscard]] GC_ERROR DSGetBufferInfo(BUFFER_HANDLE buffer, BUFFER_INFO_CMD command,
                                           const InfoReply& reply);
    [[nodiscard]] GC_ERROR DSGetBufferChunkData(BUFFER_HANDLE buffer, SINGLE_CHUNK_DATA* chunks,
                                                size_t* count);
    [[nodiscard]] GC_ERROR DSGetNumBufferParts(BUFFER_HANDLE buffer, const std::uint32_t* count);
    [[nodiscard]] GC_ERROR DSGetBufferPartInfo(BUFFER_HANDLE buffer, std::uint32_t part,
                                               BUFFER_PART_INFO_CMD command, const InfoReply& reply);

protected:
    static constexpr std::size_t kMinimumBuffers = 1;

    CStreamBase(std::uint32_t channel, StreamParent& parent);

    std::string traceName() const final { return id_; }

    // Hands a buffer that has arrived to the consumer. Under mutex_.
    void deliverBuffer(CBuffer& buffer);

    const std::uint32_t channel_;
    StreamParent& parent_;

    // Held through every operation that opens, closes, starts, stops or flushes the stream, or changes its
    // set of buffers. The two flags change only under it. Queueing and delivery never wait for it.
    mutable std::mutex controlMutex_;
    std::atomic<bool> open_{false};
    std::atomic<bool> grabbing_{false};

    // Guards the list, the buffers in it, and whatever else a delivery touches.
    mutable std::mutex mutex_;
    std::vector<OwnedModule<CBuffer>> buffers_; // changed under both locks, and never while grabbing

    EventSlot<CNewBufferEvent> newBufferEvent_{"New Buffer event already registered.",
                                               "New Buffer event not registered."};

private:
    // These two run under mutex_.
    virtual std::uint64_t getUnderrunCount() const = 0;
    virtual std::uint64_t getStartedCount() const = 0;
    // False when buffers are Acquiring from the time they are queued.
    virtual bool tellsWhenAcquiring() const = 0;
    // Gets back from the transport the buffers that the flush operation is to move, and runs the function
    // before the transport takes them again. Under controlMutex_, while grabbing. A failure means that the
    // acquisition could not go on, and has stopped, and sets the last error.
    [[nodiscard]] virtual GC_ERROR purge(ACQ_QUEUE_TYPE operation,
                                         const std::function<void()>& moveBuffers) = 0;

    std::string portTitle() const final { return "Stream Port(" + id_ + ")"; }
    [[nodiscard]] GC_ERROR registerNewBufferEvent(EVENT_HANDLE* handle) final;
    [[nodiscard]] GC_ERROR unregisterNewBufferEvent() final;

    InfoValue info(STREAM_INFO_CMD command) const;
    std::size_t countQueuedBuffers() const;
    [[nodiscard]] GC_ERROR announce(const char* operation, void* memory, size_t size, void* userPointer,
                                    BUFFER_HANDLE& buffer);
    [[nodiscard]] GC_ERROR refuseParts(BUFFER_HANDLE buffer, bool hasOutputs);
    void moveBuffers(ACQ_QUEUE_TYPE operation);
    void discardOutputQueue();

    // Runs the function under mutex_, provided that the handle is that of one of this stream's buffers.
    template <class Function>
    [[nodiscard]] GC_ERROR withBuffer(const char* operation, BUFFER_HANDLE buffer, Function function);

    const std::string id_;
};

} // namespace kelcam2
