#include "producer/core/return_param.h"

#include <algorithm>

#include "producer/core/last_error.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

[[nodiscard]] GC_ERROR failNullSize() {
    return fail(GC_ERR_INVALID_PARAMETER, "The pointer to 'destination size' parameter is NULL.");
}

void setType(const InfoReply& reply, INFO_DATATYPE type) {
    if (reply.type != nullptr) {
        *reply.type = type;
    }
}

} // namespace

GC_ERROR SetReturnParam(const InfoReply& reply, std::string_view text) {
    if (reply.size == nullptr) {
        return failNullSize();
    }
    setType(reply, INFO_DATATYPE_STRING);
    if (reply.buffer == nullptr) {
        if (text.empty()) {
            return fail(GC_ERR_NO_DATA, "No data to work on.");
        }
    } else if (*reply.size <= text.size()) {
        return failTooSmall();
    } else {
        *std::ranges::copy(text, static_cast<char*>(reply.buffer)).out = '\0';
    }
    *reply.size = text.size() + 1;
    return GC_ERR_SUCCESS;
}

GC_ERROR SetReturnParam(const InfoReply& reply, std::span<const std::string> texts) {
    if (reply.size == nullptr) {
        return failNullSize();
    }
    setType(reply, INFO_DATATYPE_STRINGLIST);
    // Each text has its NUL, and one more ends a list that is not empty.
    std::string list;
    for (const std::string& text : texts) {
        list += text + '\0';
    }
    if (!list.empty()) {
        list += '\0';
    }
    if (reply.buffer != nullptr && *reply.size < list.size()) {
        return failTooSmall(GC_ERR_INVALID_BUFFER);
    }
    if (reply.buffer != nullptr && *reply.size == 0) {
        return fail(GC_ERR_INVALID_BUFFER, "The 'destination size' is 0.");
    }
    return copyReturnBuffer(list.empty() ? nullptr : reply.buffer, reply.size, textBytes(list));
}

GC_ERROR SetReturnParam(const InfoReply& reply, INFO_DATATYPE type, Bytes value) {
    if (reply.size == nullptr) {
        return failNullSize();
    }
    setType(reply, type);
    if (reply.buffer != nullptr && *reply.size < value.size()) {
        return failTooSmall();
    }
    return copyReturnBuffer(reply.buffer, reply.size, value);
}

GC_ERROR copyReturnBuffer(void* buffer, size_t* size, Bytes source) {
    if (size == nullptr) {
        return failNullSize();
    }
    if (source.data() == nullptr) {
        return fail(GC_ERR_INVALID_PARAMETER, "The pointer to 'source buffer' parameter is NULL.");
    }
    if (buffer == nullptr) {
        *size = source.size();
        return GC_ERR_SUCCESS;
    }
    // The consumer may pass an event's data as both source and destination.
    const std::size_t copied = std::min(*size, source.size());
    std::memmove(buffer, source.data(), copied);
    std::memset(static_cast<std::uint8_t*>(buffer) + copied, 0, *size - copied);
    *size = copied;
    return GC_ERR_SUCCESS;
}

GC_ERROR failTooSmall(GC_ERROR code) {
    traceError("global; SetReturnParam; Invalid Buffer Size");
    return fail(code, "The 'destination size' is to small.");
}

} // namespace kelcam2
