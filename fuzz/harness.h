// What the fuzz targets share. A target reports a broken promise as libFuzzer expects it: by crashing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kelcam2::fuzz {

inline void require(bool holds, const char* otherwise) {
    if (!holds) {
        std::fprintf(stderr, "Broken promise: %s\n", otherwise);
        std::abort();
    }
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Mutation never gets to a depth that could exhaust a stack, so the file targets try such texts at start.
inline std::string nested(std::string_view opening, std::string_view closing, std::size_t depth) {
    std::string text;
    for (std::size_t level = 0; level < 2 * depth; ++level) {
        text += level < depth ? opening : closing;
    }
    return text;
}

} // namespace kelcam2::fuzz
