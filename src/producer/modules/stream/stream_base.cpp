/*
 * Answers the questions about a stream's port and state, and looks after the event through which
 * finished buffers reach the consumer. Both kinds of info are tables that pair a command with a
 * function. A buffer goes through deliverBuffer() into the event's queue; where no event takes it,
 * or the queue is discarded, it falls back to being announced only. Buffer states and the event's
 * queue have to change together, so the work on both belongs under mutex_.
 */
#include "producer/modules/stream/stream_base.h"

#include <algorithm>

#include "platform/text.h"
#include "producer/descriptions/descriptions.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

using Stream = const CStreamBase&;

constexpr PortWording kWording{.traceLabel = "Stream",
                               .failureLabel = "Stream",
                               .closedReadText = "DataStream module is not opened.",
                               .closedWriteText = "DataStream module is not opened."};

constexpr InfoEntry<CStreamBase> kPortInfo[] = {
    {PORT_INFO_ID, [](Stream stream) { return InfoValue::text(stream.getID()); }},
    {PORT_INFO_VENDOR, [](Stream) { return InfoValue::text(""); }},
    {PORT_INFO_MODULE, [](Stream) { return InfoValue::text("TLDataStream"); }},
    {PORT_INFO_PORTNAME, [](Stream) { return InfoValue::text("StreamPort"); }},
};

std::string streamId(std::uint32_t channel) {
    return formatString("Stream%d", channel);
}

// Zero while no event is registered.
template <class Count>
Count countOf(const EventSlot<CNewBufferEvent>& slot, Count (CEvent::*get)() const) {
    Count count = 0;
    slot.with([&](const CEvent& event) { count = (event.*get)(); });
    return count;
}

} // namespace

// The ID, such as "Stream0", is made twice because the base class is built before id_ exists.
CStreamBase::CStreamBase(std::uint32_t channel, StreamParent& parent)
    : CModulePort(HandleType::Stream, kWording, streamDescription(), streamId(channel)),
      channel_(channel),
      parent_(parent),
      id_(streamId(channel)) {
    traceInfo("%s; ctor; called", id_);
}

GC_ERROR CStreamBase::GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) {
    return answerPortInfo<CStreamBase>(kPortInfo, *this, command, reply);
}

GC_ERROR CStreamBase::DSGetParentDev(DEV_HANDLE& device) const {
    device = parent_.deviceHandle();
    return GC_ERR_SUCCESS;
}

GC_ERROR CStreamBase::DSGetInfo(STREAM_INFO_CMD command, const InfoReply& reply) const {
    // Checked before anything else, since the failure text below reads the size through this
    // pointer.
    if (reply.size == nullptr) {
        return GC_ERR_INVALID_PARAMETER;
    }
    const GC_ERROR result = info(command).copyTo(reply);
    if (result == GC_ERR_SUCCESS) {
        return result;
    }
    return fail(result, "DSGetInfo",
                formatString("Unexpected error iInfoCmd %d pBuffer 0x%p delivered size %d", command,
                             reply.buffer, static_cast<int>(*reply.size)));
}

InfoValue CStreamBase::info(STREAM_INFO_CMD command) const {
    // The table sits inside the member function so that its lambdas may use private members.
    static constexpr InfoEntry<CStreamBase> kInfo[] = {
        {STREAM_INFO_ID, [](Stream s) { return InfoValue::text(s.id_); }},
        {STREAM_INFO_NUM_DELIVERED,
         [](Stream s) { return InfoValue::uint64(countOf(s.newBufferEvent_, &CEvent::getFiredCount)); }},
        {STREAM_INFO_NUM_UNDERRUN, [](Stream s) { return InfoValue::uint64(s.getUnderrunCount()); }},
        {STREAM_INFO_NUM_ANNOUNCED, [](Stream s) { return InfoValue::size(s.buffers_.size()); }},
        {STREAM_INFO_NUM_QUEUED, [](Stream s) { return InfoValue::size(s.countQueuedBuffers()); }},
        {STREAM_INFO_NUM_AWAIT_DELIVERY,
         [](Stream s) { return InfoValue::size(countOf(s.newBufferEvent_, &CEvent::getQueueSize)); }},
        {STREAM_INFO_NUM_STARTED, [](Stream s) { return InfoValue::uint64(s.getStartedCount()); }},
        {STREAM_INFO_IS_GRABBING, [](Stream s) { return InfoValue::boolean(s.grabbing_); }},
        {STREAM_INFO_DEFINES_PAYLOADSIZE, [](Stream) { return InfoValue::boolean(false); }},
        {STREAM_INFO_TLTYPE, [](Stream) { return InfoValue::text(TLTypeGEVName); }},
        {STREAM_INFO_NUM_CHUNKS_MAX, [](Stream) { return InfoValue::failure(GC_ERR_NOT_AVAILABLE); }},
        {STREAM_INFO_BUF_ANNOUNCE_MIN, [](Stream) { return InfoValue::size(kMinimumBuffers); }},
        {STREAM_INFO_BUF_ALIGNMENT, [](Stream) { return InfoValue::size(1); }},
    };
    // Held for the whole lookup, because some entries walk buffers_ while a delivery could change
    // the states. The value is copied to the caller's memory after the lock is released.
    const std::lock_guard lock(mutex_);
    return lookUp(kInfo, command, *this, GC_ERR_NOT_IMPLEMENTED);
}

// A buffer being filled still counts as queued: two queued, one acquiring and one in the output
// queue give 3. The caller holds mutex_.
std::size_t CStreamBase::countQueuedBuffers() const {
    return static_cast<std::size_t>(std::ranges::count_if(buffers_, [](const auto& buffer) {
        const BufferState state = buffer->getState();
        return state == BufferState::Queued || state == BufferState::Acquiring;
    }));
}

GC_ERROR CStreamBase::registerNewBufferEvent(EVENT_HANDLE* handle) {
    return newBufferEvent_.create(handle);
}

GC_ERROR CStreamBase::unregisterNewBufferEvent() {
    // Under the lock, so that no buffer is flushed and revoked while a waiter can still take it out.
    const std::lock_guard lock(mutex_);
    // The result is kept for the caller, and the clean-up below runs even if destroying the event
    // failed.
    const GC_ERROR result = newBufferEvent_.destroy();
    // The buffers that waited in the event would stay out of the consumer's reach.
    discardOutputQueue();
    return result;
}

void CStreamBase::deliverBuffer(CBuffer& buffer) {
    // When no event takes the buffer, it must not stay marked as delivered, or nobody could fetch
    // it. It has to be queued again before it can be filled.
    if (!newBufferEvent_.fire(buffer)) {
        buffer.setAnnouncedOnly();
    }
}

// Needs both steps, under mutex_. Without the flush, a waiter could still take out a buffer that
// is marked as announced only; without the loop, the flushed buffers would keep the state of an
// output queue they have left. Buffers that are queued or being filled keep their state.
void CStreamBase::discardOutputQueue() {
    // A new-buffer event never refuses a flush.
    newBufferEvent_.with([](CEvent& event) { (void)event.flush(); });
    for (const auto& buffer : buffers_) {
        if (buffer->isInOutputQueue()) {
            buffer->setAnnouncedOnly();
        }
    }
}

} // namespace kelcam2
