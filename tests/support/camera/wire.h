// Big-endian fields in the emulated camera's datagrams and memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelcam2::test::cam {

using Buffer = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// Bytes beyond the end read as zero.
template <class T>
T get(View bytes, std::size_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = offset; i < offset + sizeof(T); ++i) {
        value = value << 8 | (i < bytes.size() ? bytes[i] : 0);
    }
    return static_cast<T>(value);
}

template <class T>
void put(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value) {
    for (std::size_t i = sizeof(T); i-- > 0; value >>= 8) {
        bytes[offset + i] = static_cast<std::uint8_t>(value);
    }
}

template <class T>
void append(Buffer& bytes, std::uint64_t value) {
    bytes.resize(bytes.size() + sizeof(T));
    put<T>(bytes, bytes.size() - sizeof(T), value);
}

inline void append(Buffer& bytes, View more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

} // namespace kelcam2::test::cam
