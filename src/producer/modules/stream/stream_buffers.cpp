// The operations of a data stream on its buffers.
#include <algorithm>
#include <new>

#include "platform/text.h"
#include "producer/modules/stream/stream_base.h"
#include "trace/trace.h"

namespace kelcam2 {

// The handle is looked up after mutex_ is taken, so the buffer cannot be revoked between the check
// and the function. belongsTo turns away a valid handle of another stream's buffer. The function
// must not take mutex_ again, as the lock is not recursive.
template <class Function>
GC_ERROR CStreamBase::withBuffer(const char* operation, BUFFER_HANDLE buffer, Function function) {
    const std::lock_guard lock(mutex_);
    auto* found = fromHandle<CBuffer>(buffer, HandleType::Buffer);
    if (found == nullptr || !found->belongsTo(handle())) {
        return fail(GC_ERR_INVALID_HANDLE, operation, formatString("Invalid buffer handle 0x%p", buffer));
    }
    return function(*found);
}

// A size of zero is refused before the stream's state is looked at, so it gives
// GC_ERR_INVALID_PARAMETER even on a closed stream.
GC_ERROR CStreamBase::DSAnnounceBuffer(void* memory, size_t size, void* userPointer, BUFFER_HANDLE& buffer) {
    return size == 0 ? GC_ERR_INVALID_PARAMETER
                     : announce("DSAnnounceBuffer", memory, size, userPointer, buffer);
}

GC_ERROR CStreamBase::DSAllocAndAnnounceBuffer(size_t size, void* userPointer, BUFFER_HANDLE& buffer) {
    // Null takes the place of consumer memory. A size of zero is not refused on this path.
    return announce("DSAllocAndAnnounceBuffer", nullptr, size, userPointer, buffer);
}

GC_ERROR CStreamBase::announce(const char* operation, void* memory, size_t size, void* userPointer,
                               BUFFER_HANDLE& buffer) {
    // Taken before the flags are read, so that the stream can neither close nor start grabbing
    // until the buffer is in the list.
    const std::lock_guard control(controlMutex_);
    if (!open_) {
        return GC_ERR_INVALID_HANDLE;
    }
    if (grabbing_) {
        return GC_ERR_BUSY;
    }
    // Comes second to keep the lock order. It is needed as well, since queueing and delivery use
    // the list without controlMutex_.
    const std::lock_guard lock(mutex_);
    // Compares start addresses, so the same memory cannot be announced a second time while its
    // first buffer is listed.
    if (std::ranges::any_of(buffers_, [memory](const auto& listed) { return listed->base() == memory; })) {
        return fail(GC_ERR_RESOURCE_IN_USE, operation, "Buffer in use");
    }
    try {
        auto made = makeModule<CBuffer>(handle(), memory, size, userPointer);
        // A failed allocation shows as a flag, not as an exception. The new module then goes out
        // of scope without having been in the list.
        if (made->allocationFailed()) {
            return fail(GC_ERR_ERROR, operation, formatString("No memory for allocating %llu bytes", size));
        }
        // The handle is given out once the list owns the buffer. Growing the list can itself run
        // out of memory, which the handler below turns into an error and a null handle.
        buffer = buffers_.emplace_back(std::move(made))->handle();
    } catch (const std::bad_alloc&) {
        buffer = nullptr;
        return fail(GC_ERR_ERROR, operation, "Buffer not added into buffer list");
    }
    traceInfo("%s; %s; 0x%p size %d", id_, operation, buffer, static_cast<int>(size));
    return GC_ERR_SUCCESS;
}

GC_ERROR CStreamBase::DSRevokeBuffer(BUFFER_HANDLE buffer, void** memory, void** userPointer) {
    const auto report = [memory, userPointer](void* consumerMemory, void* consumerPointer) {
        if (memory != nullptr) {
            *memory = consumerMemory;
        }
        if (userPointer != nullptr) {
            *userPointer = consumerPointer;
        }
    };
    // Both outputs are cleared first, so each refusal below leaves null in them. Either pointer
    // may be null itself.
    report(nullptr, nullptr);

    // Must be held before withBuffer takes mutex_, by the lock order, and it keeps grabbing_ from
    // changing during the removal.
    const std::lock_guard control(controlMutex_);
    return withBuffer("DSRevokeBuffer", buffer, [&](CBuffer& found) -> GC_ERROR {
        // Tested inside the function, so an invalid handle is reported ahead of a busy stream.
        if (grabbing_) {
            return fail(GC_ERR_BUSY, "DSStartAcquisition",
                        "The buffercount must not change while acquisition is active!");
        }
        // A buffer that is queued or delivered is still in use; it has to return to Announced
        // before it can go.
        if (found.getState() != BufferState::Announced) {
            return fail(GC_ERR_BUSY, "DSRevokeBuffer", formatString("Buffer in use 0x%p", buffer));
        }
        // Must come before the erase, which ends the buffer's life. Memory that the buffer owns is
        // reported as null, because the consumer has nothing to free.
        report(found.isMemoryOwned() ? nullptr : found.base(), found.getUserPtr());
        // Searches by the address of the owned buffer. From here on found is dangling; the trace
        // below uses the handle's value alone.
        buffers_.erase(std::ranges::find(buffers_, &found, &OwnedModule<CBuffer>::get));
        traceInfo("%s; DSRevokeBuffer; 0x%p", id_, buffer);
        return GC_ERR_SUCCESS;
    });
}

// Takes mutex_ but not controlMutex_, so a consumer can requeue buffers while another thread
// starts, stops or flushes the stream.
GC_ERROR CStreamBase::DSQueueBuffer(BUFFER_HANDLE buffer) {
    return withBuffer("DSQueueBuffer", buffer, [&](CBuffer& found) -> GC_ERROR {
        if (found.getState() != BufferState::Announced) {
            return fail(GC_ERR_RESOURCE_IN_USE, "DSQueueBuffer", formatString("Buffer in use 0x%p", buffer));
        }
        found.queue();
        traceInfo("%s; DSQueueBuffer; 0x%p", id_, buffer);
        return GC_ERR_SUCCESS;
    });
}

GC_ERROR CStreamBase::DSFlushQueue(ACQ_QUEUE_TYPE operation) {
    // Relies on the order of the GenTL constants, where ACQ_QUEUE_INPUT_TO_OUTPUT is the lowest
    // and ACQ_QUEUE_ALL_DISCARD the highest.
    if (operation < ACQ_QUEUE_INPUT_TO_OUTPUT || operation > ACQ_QUEUE_ALL_DISCARD) {
        return fail(GC_ERR_INVALID_PARAMETER, "DSFlushQueue",
                    formatString("Unknown flush operation %d", operation));
    }
    const std::lock_guard control(controlMutex_);
    // ACQ_QUEUE_UNQUEUED_TO_INPUT only adds buffers to the input, so nothing has to come back from
    // the transport first. While grabbing, the other operations run moveBuffers from within purge.
    if (grabbing_ && operation != ACQ_QUEUE_UNQUEUED_TO_INPUT) {
        if (const GC_ERROR result = purge(operation, [this, operation] { moveBuffers(operation); });
            result != GC_ERR_SUCCESS) {
            return result;
        }
    } else {
        moveBuffers(operation);
    }
    traceInfo("%s; DSFlushQueue; flushed with option %d", id_, operation);
    return GC_ERR_SUCCESS;
}

// Takes mutex_ itself, so neither DSFlushQueue nor purge may hold it when this is called.
void CStreamBase::moveBuffers(ACQ_QUEUE_TYPE operation) {
    const std::lock_guard lock(mutex_);
    // Done before the loop, because ACQ_QUEUE_ALL_TO_INPUT requeues just the buffers that the loop
    // finds in Announced.
    if (operation != ACQ_QUEUE_INPUT_TO_OUTPUT && operation != ACQ_QUEUE_UNQUEUED_TO_INPUT) {
        discardOutputQueue();
    }
    for (const auto& buffer : buffers_) {
        switch (operation) {
        case ACQ_QUEUE_INPUT_TO_OUTPUT:
            // Buffers that were not queued make unqueue return false and are passed over. The rest
            // are delivered in the order of the list, which is that of announcement.
            if (buffer->unqueue(BufferState::Delivered)) {
                deliverBuffer(*buffer);
            }
            break;
        case ACQ_QUEUE_ALL_TO_INPUT:
        case ACQ_QUEUE_UNQUEUED_TO_INPUT:
            // Buffers that are queued already, or that the consumer still has, stay as they are.
            if (buffer->getState() == BufferState::Announced) {
                buffer->queue();
            }
            break;
        case ACQ_QUEUE_ALL_DISCARD:
            buffer->unqueue(BufferState::Announced);
            break;
        // ACQ_QUEUE_OUTPUT_DISCARD ends here: discardOutputQueue has done all its work.
        default:
            break;
        }
    }
}

// The index is a position in the list, not a lasting number: with three buffers, revoking the one
// at index 1 moves the last from 2 to 1.
GC_ERROR CStreamBase::DSGetBufferID(std::uint32_t index, BUFFER_HANDLE& buffer) const {
    const std::lock_guard lock(mutex_);
    if (index >= buffers_.size()) {
        return fail(GC_ERR_INVALID_INDEX, "DSGetBufferID",
                    formatString("Invalid index %u. Size of buffer list %llu", index, buffers_.size()));
    }
    buffer = buffers_[index]->handle();
    traceInfo("%s; DSGetBufferID; 0x%p for index %d", id_, buffer, index);
    return GC_ERR_SUCCESS;
}

GC_ERROR CStreamBase::DSGetBufferInfo(BUFFER_HANDLE buffer, BUFFER_INFO_CMD command, const InfoReply& reply) {
    // A null reply.buffer asks for the size alone, so the size is tested just when there is a
    // buffer to fill; reply.size must then be valid.
    if (reply.buffer != nullptr && *reply.size == 0) {
        return GC_ERR_INVALID_PARAMETER;
    }
    return withBuffer("DSGetBufferInfo", buffer, [&](const CBuffer& found) -> GC_ERROR {
        // Without word from the transport, Acquiring would mean no more than queued, so the query
        // is declined instead of answered misleadingly.
        if (command == BUFFER_INFO_IS_ACQUIRING && !tellsWhenAcquiring()) {
            return GC_ERR_NOT_IMPLEMENTED;
        }
        const GC_ERROR result = found.getInfo(command, reply);
        if (result != GC_ERR_SUCCESS) {
            traceError("%s; DSGetBufferInfo; getInfo failed with %d", id_, result);
        }
        return result;
    });
}

GC_ERROR CStreamBase::DSGetBufferChunkData(BUFFER_HANDLE buffer, SINGLE_CHUNK_DATA* chunks, size_t* count) {
    return withBuffer("DSGetBufferInfo", buffer, [&](const CBuffer& found) -> GC_ERROR {
        // Checked after the handle, so an invalid handle wins over a missing count.
        if (count == nullptr) {
            return GC_ERR_INVALID_PARAMETER;
        }
        const GC_ERROR result = found.getChunkData(chunks, *count);
        if (result != GC_ERR_SUCCESS) {
            // A call with null chunks merely asks for the number of chunks, so its success is not
            // traced.
            traceError("%s; DSGetBufferChunkData; getChunkData failed with %d", id_, result);
        } else if (chunks != nullptr) {
            traceInfo("%s; DSGetBufferChunkData; called", id_);
        }
        return result;
    });
}

GC_ERROR CStreamBase::DSGetNumBufferParts(BUFFER_HANDLE buffer, const std::uint32_t* count) {
    // Passes on whether there is an output; nothing is ever written to it.
    return refuseParts(buffer, count != nullptr);
}

GC_ERROR CStreamBase::DSGetBufferPartInfo(BUFFER_HANDLE buffer, std::uint32_t /*part*/,
                                          BUFFER_PART_INFO_CMD /*command*/, const InfoReply& reply) {
    return refuseParts(buffer, reply.type != nullptr && reply.size != nullptr);
}

// Multi-part buffers are not supported.
GC_ERROR CStreamBase::refuseParts(BUFFER_HANDLE buffer, bool hasOutputs) {
    // The order of the answers is fixed: a bad handle first, then missing outputs, then
    // GC_ERR_NOT_IMPLEMENTED.
    return withBuffer("DSGetNumBufferParts", buffer, [&](const CBuffer&) -> GC_ERROR {
        if (!hasOutputs) {
            return GC_ERR_INVALID_PARAMETER;
        }
        const GC_ERROR result = GC_ERR_NOT_IMPLEMENTED;
        traceError("%s; DSGetNumBufferParts; getInfo failed with %d", id_, result);
        return result;
    });
}

} // namespace kelcam2
