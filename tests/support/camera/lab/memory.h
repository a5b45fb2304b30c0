// A camera's address space: what it holds after power-up, and what a host may write.
#pragma once

#include <string_view>

#include "support/camera/types.h"
#include "support/camera/wire.h"

namespace kelcam2::test::cam {

// The GenApi description that lies at kDescription.
std::string_view description();

class Memory {
public:
    explicit Memory(const CameraOptions& options);

    // These throw outside the address space.
    View read(std::uint32_t address, std::size_t size) const;
    void write(std::uint32_t address, View bytes);
    std::uint32_t word(std::uint32_t address) const;
    void setWord(std::uint32_t address, std::uint64_t value);

    bool hasBits(std::uint32_t address, std::uint32_t bits) const { return (word(address) & bits) != 0; }

    // The status for a host that tries it.
    static std::uint16_t checkAccess(std::uint32_t address, std::size_t size);
    std::uint16_t checkWrite(std::uint32_t address, std::uint32_t value) const;

private:
    void setText(std::uint32_t address, std::uint32_t end, std::string_view text);
    void setIdentity(const CameraOptions& options);
    void setDescription();
    bool isWritable(std::uint32_t address) const;
    bool isValid(std::uint32_t address, std::uint32_t value) const;

    Buffer bytes_;
    bool longIds_;
};

// For a register of any stream channel, its twin in channel 0; any other address as it is.
std::uint32_t inFirstChannel(std::uint32_t address);

} // namespace kelcam2::test::cam
