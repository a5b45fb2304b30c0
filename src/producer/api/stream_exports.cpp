// The exports of the data stream module. The stream itself checks the buffer handles.
#include "producer/api/frame.h"
#include "producer/modules/stream/stream.h"

using namespace kelcam2;

namespace {

// Fixes the class and handle type for the exports below. Pointers that an export lists here may be
// dereferenced in its body; those it leaves out are handed on as pointers, so that the stream sees
// a null one.
template <class Body>
[[nodiscard]] GC_ERROR withStream(CallName call, void* handle, RequiredPointers pointers, Body body) {
    return withOpenModule<CStream, HandleType::Stream>(call, handle, pointers, body);
}

} // namespace

// pPrivate is the consumer's own value and may be null, so it is not in the required list. The
// size is not judged here either, and a size of 0 reaches the stream.
GC_ERROR GC_CALLTYPE DSAnnounceBuffer(DS_HANDLE hDataStream, void* pBuffer, size_t iSize, void* pPrivate,
                                      BUFFER_HANDLE* phBuffer) {
    return withStream(__func__, hDataStream, {pBuffer, phBuffer}, [&](CStream& stream) {
        return stream.DSAnnounceBuffer(pBuffer, iSize, pPrivate, *phBuffer);
    });
}

// There is no consumer memory to require here, only the place where the new buffer's handle goes.
GC_ERROR GC_CALLTYPE DSAllocAndAnnounceBuffer(DS_HANDLE hDataStream, size_t iSize, void* pPrivate,
                                              BUFFER_HANDLE* phBuffer) {
    return withStream(__func__, hDataStream, {phBuffer}, [&](CStream& stream) {
        return stream.DSAllocAndAnnounceBuffer(iSize, pPrivate, *phBuffer);
    });
}

GC_ERROR GC_CALLTYPE DSFlushQueue(DS_HANDLE hDataStream, ACQ_QUEUE_TYPE iOperation) {
    return withStream(__func__, hDataStream, {},
                      [&](CStream& stream) { return stream.DSFlushQueue(iOperation); });
}

// The number goes through unchanged, so GENTL_INFINITE, GenTL's value for acquiring without end,
// gets no special case at this level.
GC_ERROR GC_CALLTYPE DSStartAcquisition(DS_HANDLE hDataStream, ACQ_START_FLAGS iStartFlags,
                                        uint64_t iNumToAcquire) {
    return withStream(__func__, hDataStream, {},
                      [&](CStream& stream) { return stream.DSStartAcquisition(iStartFlags, iNumToAcquire); });
}

GC_ERROR GC_CALLTYPE DSStopAcquisition(DS_HANDLE hDataStream, ACQ_STOP_FLAGS iStopFlags) {
    return withStream(__func__, hDataStream, {},
                      [&](CStream& stream) { return stream.DSStopAcquisition(iStopFlags); });
}

GC_ERROR GC_CALLTYPE DSGetInfo(DS_HANDLE hDataStream, STREAM_INFO_CMD iInfoCmd, INFO_DATATYPE* piType,
                               void* pBuffer, size_t* piSize) {
    // The frame is nested; both name the export.
    const CallName call = __func__;
    // Inside a lambda __func__ would name its operator(), so the export's name is taken before the
    // first one. The outer frame judges piType ahead of the stream handle, which the inner frame
    // looks up.
    return initialised(call, piType != nullptr, [&](CTL&) {
        return withStream(call, hDataStream, {}, [&](CStream& stream) {
            // Only piType has been judged by now; the buffer and the size pointer travel in the
            // reply as the consumer gave them.
            return stream.DSGetInfo(iInfoCmd, {piType, pBuffer, piSize});
        });
    });
}

// The stream writes through a reference, which is why phBuffer must be in the required list.
GC_ERROR GC_CALLTYPE DSGetBufferID(DS_HANDLE hDataStream, uint32_t iIndex, BUFFER_HANDLE* phBuffer) {
    return withStream(__func__, hDataStream, {phBuffer},
                      [&](CStream& stream) { return stream.DSGetBufferID(iIndex, *phBuffer); });
}

GC_ERROR GC_CALLTYPE DSClose(DS_HANDLE hDataStream) {
    return withStream(__func__, hDataStream, {}, [&](CStream& stream) { return stream.DSClose(); });
}

GC_ERROR GC_CALLTYPE DSGetParentDev(DS_HANDLE hDataStream, DEV_HANDLE* phDevice) {
    return withStream(__func__, hDataStream, {phDevice},
                      [&](CStream& stream) { return stream.DSGetParentDev(*phDevice); });
}

GC_ERROR GC_CALLTYPE DSRevokeBuffer(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, void** pBuffer,
                                    void** pPrivate) {
    // The frame is nested; both name the export.
    const CallName call = __func__;
    // A null buffer handle is judged before the stream handle is looked up. Putting hBuffer in the
    // inner list instead would tie the two checks to the order that withOpenModule uses.
    return initialised(call, hBuffer != nullptr, [&](CTL&) {
        // pBuffer and pPrivate are outputs that may be null here, so they are passed on as
        // pointers and not dereferenced.
        return withStream(call, hDataStream, {},
                          [&](CStream& stream) { return stream.DSRevokeBuffer(hBuffer, pBuffer, pPrivate); });
    });
}

// Unlike DSRevokeBuffer, this has no null test of its own for hBuffer, and the stream gets the
// handle as it came.
GC_ERROR GC_CALLTYPE DSQueueBuffer(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer) {
    return withStream(__func__, hDataStream, {},
                      [&](CStream& stream) { return stream.DSQueueBuffer(hBuffer); });
}

// The type and size pointers are required, while pBuffer may be null to ask for the size.
GC_ERROR GC_CALLTYPE DSGetBufferInfo(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, BUFFER_INFO_CMD iInfoCmd,
                                     INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return withStream(__func__, hDataStream, {piType, piSize}, [&](CStream& stream) {
        return stream.DSGetBufferInfo(hBuffer, iInfoCmd, {piType, pBuffer, piSize});
    });
}

// pChunkData may be null, which in GenTL asks for the number of chunks alone, so no pointer is
// required at this level.
GC_ERROR GC_CALLTYPE DSGetBufferChunkData(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer,
                                          SINGLE_CHUNK_DATA* pChunkData, size_t* piNumChunks) {
    return withStream(__func__, hDataStream, {}, [&](CStream& stream) {
        return stream.DSGetBufferChunkData(hBuffer, pChunkData, piNumChunks);
    });
}

// piNumParts goes on as a pointer, not a reference, because nothing here has ruled out null.
GC_ERROR GC_CALLTYPE DSGetNumBufferParts(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, uint32_t* piNumParts) {
    return withStream(__func__, hDataStream, {},
                      [&](CStream& stream) { return stream.DSGetNumBufferParts(hBuffer, piNumParts); });
}

GC_ERROR GC_CALLTYPE DSGetBufferPartInfo(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, uint32_t iPartIndex,
                                         BUFFER_PART_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                                         size_t* piSize) {
    // The required list is empty, so the three reply pointers reach the stream as given;
    // DSGetBufferInfo requires two of them up front.
    return withStream(__func__, hDataStream, {}, [&](CStream& stream) {
        return stream.DSGetBufferPartInfo(hBuffer, iPartIndex, iInfoCmd, {piType, pBuffer, piSize});
    });
}
