// Handing values to the consumer in the GenTL manner: a null buffer asks for the size. These set the
// last error themselves, so their callers return the result as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kelcam2/gentl.h"
#include "transport/bytes.h"

namespace kelcam2 {

// The consumer's piType, pBuffer and piSize. Any of them may be null.
struct InfoReply {
    INFO_DATATYPE* type = nullptr;
    void* buffer = nullptr;
    size_t* size = nullptr;
};

template <class T>
requires std::is_trivially_copyable_v<T> Bytes bytesOf(const T& value) {
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

inline Bytes textBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] GC_ERROR SetReturnParam(const InfoReply& reply, std::string_view text);
[[nodiscard]] GC_ERROR SetReturnParam(const InfoReply& reply, std::span<const std::string> texts);
[[nodiscard]] GC_ERROR SetReturnParam(const InfoReply& reply, INFO_DATATYPE type, Bytes value);

// For port reads and event data: a smaller destination silently gets the first bytes.
[[nodiscard]] GC_ERROR copyReturnBuffer(void* buffer, size_t* size, Bytes source);

// Traces and stores the failure of a value that does not fit where it is to go.
[[nodiscard]] GC_ERROR failTooSmall(GC_ERROR code = GC_ERR_BUFFER_TOO_SMALL);

} // namespace kelcam2
