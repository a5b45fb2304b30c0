// A register space that the consumer reads and writes. The address of a module's IPort is the module's
// handle.
#pragma once

#include <span>

#include "producer/core/return_param.h"

namespace kelcam2 {

class IPort {
public:
    virtual ~IPort() = default;

    [[nodiscard]] virtual GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) = 0;
    [[nodiscard]] virtual GC_ERROR GetPortURL(char* urls, size_t* size) = 0;
    [[nodiscard]] virtual GC_ERROR GetNumPortURLs(std::uint32_t& count) = 0;
    [[nodiscard]] virtual GC_ERROR GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command,
                                                  const InfoReply& reply) = 0;

    // The buffer may be null, also with a size: the entries of a stacked access come unchecked.
    [[nodiscard]] virtual GC_ERROR ReadPort(std::uint64_t address, void* buffer, size_t* size) = 0;
    [[nodiscard]] virtual GC_ERROR WritePort(std::uint64_t address, const void* buffer, size_t* size) = 0;

    // They stop at the first failure. `done` starts at 0 and counts the entries before it.
    [[nodiscard]] virtual GC_ERROR ReadPortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries,
                                                   size_t& done) = 0;
    [[nodiscard]] virtual GC_ERROR WritePortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries,
                                                    size_t& done) = 0;
};

} // namespace kelcam2
