// What a GenTL buffer is apart from the transport: a piece of memory that the consumer announced on a
// stream, or that the library allocated for it.
#pragma once

#include <memory>

#include "producer/events/new_buffer_event.h"
#include "producer/modules/module_port.h"

namespace kelcam2 {

class CBufferBase : public CModulePort, public DeliveredBuffer {
public:
    [[nodiscard]] GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) override;
    bool isOpen() const override { return true; }

    BUFFER_HANDLE bufferHandle() override { return handle(); }
    void* getUserPtr() const override { return userPointer_; }

    bool belongsTo(DS_HANDLE stream) const { return stream_ == stream; }
    std::uint8_t* base() const { return base_; }
    std::size_t size() const { return size_; }
    bool isMemoryOwned() const { return ownedMemory_ != nullptr; }
    bool allocationFailed() const { return base_ == nullptr; }

protected:
    // Without memory the buffer allocates its own.
    CBufferBase(DS_HANDLE stream, void* memory, std::size_t size, void* userPointer);

    std::string traceName() const override;

private:
    std::string portTitle() const override { return "Interface Port(ID)"; }

    const void* const stream_;
    void* const userPointer_;
    const std::unique_ptr<std::uint8_t[]> ownedMemory_;
    std::uint8_t* const base_;
    const std::size_t size_;
};

} // namespace kelcam2
