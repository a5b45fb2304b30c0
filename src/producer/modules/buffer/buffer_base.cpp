#include "producer/modules/buffer/buffer_base.h"

#include <new>

#include "platform/text.h"
#include "producer/descriptions/descriptions.h"

namespace kelcam2 {
namespace {

// The port is never closed.
constexpr PortWording kWording{
    .traceLabel = "Buf", .failureLabel = "Buf", .closedReadText = "", .closedWriteText = ""};

constexpr InfoEntry<CBufferBase> kPortInfo[] = {
    {PORT_INFO_PORTNAME, [](const CBufferBase&) { return InfoValue::text("BufferPort"); }},
};

// Left uninitialised, so that its pages cost nothing until an image arrives. Null when there is no memory.
std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

} // namespace

CBufferBase::CBufferBase(DS_HANDLE stream, void* memory, std::size_t size, void* userPointer)
    : CModulePort(HandleType::Buffer, kWording, bufferDescription(), "buffermodul"),
      stream_(stream),
      userPointer_(userPointer),
      ownedMemory_(memory == nullptr ? allocate(size) : nullptr),
      base_(memory == nullptr ? ownedMemory_.get() : static_cast<std::uint8_t*>(memory)),
      size_(size) {}

GC_ERROR CBufferBase::GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) {
    return answerPortInfo<CBufferBase>(kPortInfo, *this, command, reply);
}

std::string CBufferBase::traceName() const {
    return formatString("Buffer_0x%p", static_cast<const IPort*>(this));
}

} // namespace kelcam2
