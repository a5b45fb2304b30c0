// Reading and writing integers in datagrams and records. The caller has checked the length.
#pragma once

#include <bit>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>

namespace kelcam2 {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

static_assert(std::endian::native == std::endian::little, "ports and driver records are little-endian");

// Turns host order into network order, and back.
template <std::unsigned_integral T>
constexpr T swapBytes(T value) {
    if constexpr (sizeof(T) == sizeof(std::uint16_t)) {
        return __builtin_bswap16(value);
    } else if constexpr (sizeof(T) == sizeof(std::uint32_t)) {
        return __builtin_bswap32(value);
    } else {
        static_assert(sizeof(T) == sizeof(std::uint64_t));
        return __builtin_bswap64(value);
    }
}

template <std::unsigned_integral T>
T readLittle(Bytes bytes, std::size_t offset) {
    assert(offset + sizeof(T) <= bytes.size());
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <std::unsigned_integral T>
void writeLittle(MutableBytes bytes, std::size_t offset, std::type_identity_t<T> value) {
    assert(offset + sizeof(T) <= bytes.size());
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <std::unsigned_integral T>
T readBig(Bytes bytes, std::size_t offset) {
    return swapBytes(readLittle<T>(bytes, offset));
}

template <std::unsigned_integral T>
void writeBig(MutableBytes bytes, std::size_t offset, std::type_identity_t<T> value) {
    writeLittle<T>(bytes, offset, swapBytes(value));
}

} // namespace kelcam2
