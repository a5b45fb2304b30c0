// The register and memory access of the remote device. The consumer's buffers hold the camera's bytes as
// they are on the wire.
#include <algorithm>
#include <array>

#include "producer/modules/device/protocol_options.h"
#include "producer/modules/device/remote_device.h"
#include "producer/modules/stream/stream.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

using Word = std::array<std::uint8_t, kGvcpWordSize>;

// One past the last 32-bit address, which is why it needs a 64-bit type.
constexpr std::uint64_t kAddressSpaceSize = std::uint64_t{1} << 32;

// After a write to this register a ZT5 camera needs its stream port written again.
constexpr std::uint32_t kZt5ChunkRegister = 0xA028;

std::uint32_t offsetInWord(std::uint64_t address) {
    return address % kGvcpWordSize;
}

bool isRegister(std::uint64_t address, std::size_t size) {
    return size == kGvcpWordSize && offsetInWord(address) == 0;
}

// The address is tested before the subtraction, so that it cannot wrap, and no sum of address and
// size is formed that could overflow. At 0xFFFFFFFC a size of 4 passes and a size of 5 is an
// invalid address. An empty access may have a null buffer, but it must start on a word boundary.
[[nodiscard]] GC_ERROR checkArguments(std::uint64_t address, const void* buffer, std::size_t size) {
    if (buffer == nullptr && size > 0) {
        return GC_ERR_INVALID_PARAMETER;
    }
    if (address >= kAddressSpaceSize || size > kAddressSpaceSize - address) {
        return GC_ERR_INVALID_ADDRESS;
    }
    return size == 0 && offsetInWord(address) != 0 ? GC_ERR_ERROR : GC_ERR_SUCCESS;
}

// The stream channel whose packet size register is at the address.
std::optional<std::uint32_t> packetSizeChannel(std::uint32_t address) {
    // For an address below the first packet size register the unsigned subtraction wraps to a huge
    // offset, 4 bytes below giving 0xFFFFFFFC, so the tests that follow turn it away without a
    // separate lower bound.
    const std::uint32_t offset = address - bootstrap::kStreamPacketSize;
    const std::uint32_t channel = offset / bootstrap::kStreamChannelStride;
    if (offset % bootstrap::kStreamChannelStride != 0 || channel >= bootstrap::kMaxStreamChannels) {
        return std::nullopt;
    }
    return channel;
}

bool isPacketSizeOfStream(std::uint32_t address, std::uint32_t streamCount) {
    // An address without a channel falls back to streamCount, which is not less than itself, so
    // the answer is false. It is also false for channels beyond those the camera has.
    return packetSizeChannel(address).value_or(streamCount) < streamCount;
}

// How much of the bytes ahead one READMEM or WRITEMEM can carry; 0 where only part of a word is next.
std::size_t wholeWords(std::uint32_t address, std::size_t size) {
    // At an aligned address 10 bytes give 8 and 3 bytes give 0; longer runs are cut at
    // kMaxMemoryBytes.
    return offsetInWord(address) == 0 ? std::min(size - size % kGvcpWordSize, kMaxMemoryBytes) : 0;
}

std::size_t restOfWord(std::uint32_t address, std::size_t size) {
    // At offset 2 at most 2 bytes remain, however many are asked for; at offset 0 with 3 bytes
    // left it is 3.
    return std::min(size, kGvcpWordSize - offsetInWord(address));
}

// Reads the word that holds the address.
EvisionStatus readWord(EvisionDevice& client, std::uint32_t address, Word& word) {
    std::uint32_t value = 0;
    const EvisionStatus status = client.readReg(address - offsetInWord(address), value);
    // The client delivers the register as a number; this puts its bytes back into wire order. It
    // also runs after a failed read, so callers check the status before they use the word.
    writeBig<std::uint32_t>(word, 0, value);
    return status;
}

// The data must not reach past the end of the word. Callers ensure this with isRegister() or
// restOfWord().
EvisionStatus readFromWord(EvisionDevice& client, std::uint32_t address, MutableBytes data) {
    Word word{};
    const EvisionStatus status = readWord(client, address, word);
    if (status == EV_OK) {
        std::copy_n(word.begin() + offsetInWord(address), data.size(), data.begin());
    }
    return status;
}

// Splits the range into partial words at the edges and memory reads between them. For 9 bytes at
// 0x1002 it takes 2 bytes from the word at 0x1000, reads 4 bytes at 0x1004 and takes 3 bytes from
// the word at 0x1008. After a failure the pieces already read remain in the buffer.
EvisionStatus readMemory(EvisionDevice& client, std::uint32_t address, MutableBytes data) {
    while (!data.empty()) {
        const std::size_t words = wholeWords(address, data.size());
        const MutableBytes piece = data.first(words > 0 ? words : restOfWord(address, data.size()));
        const EvisionStatus status =
            words > 0 ? client.readMem(address, piece) : readFromWord(client, address, piece);
        if (status != EV_OK) {
            return status;
        }
        address += static_cast<std::uint32_t>(piece.size());
        data = data.subspan(piece.size());
    }
    return EV_OK;
}

[[nodiscard]] GC_ERROR applyPlatformWriteHook(EvisionDevice& client) {
    // A port that cannot be read counts as 0: there is no stream to refresh.
    std::uint32_t port = 0;
    (void)client.readReg(bootstrap::kStreamPort, port);
    return port != 0 ? gvcpStatusToGenTLError(client.writeReg(bootstrap::kStreamPort, port)) : GC_ERR_SUCCESS;
}

// Sends the entries, all of them registers, as one command.
[[nodiscard]] GC_ERROR writeBatch(EvisionDevice& client, std::span<const PORT_REGISTER_STACK_ENTRY> entries) {
    // The array has a fixed size, so the caller must pass no more than kMaxRegisterWrites entries;
    // WritePortStacked() cuts its batches to that. The entries have also passed canJoinBatch(), so
    // the addresses fit 32 bits and each buffer holds a full word.
    std::array<RegisterWrite, kMaxRegisterWrites> writes;
    std::ranges::transform(entries, writes.begin(), [](const PORT_REGISTER_STACK_ENTRY& entry) {
        const Bytes value(static_cast<const std::uint8_t*>(entry.pBuffer), entry.Size);
        return RegisterWrite{static_cast<std::uint32_t>(entry.Address), readBig<std::uint32_t>(value, 0)};
    });
    return gvcpStatusToGenTLError(client.writeRegs(std::span(writes).first(entries.size())));
}

} // namespace

GC_ERROR CRemoteDevice::ReadPort(std::uint64_t address, void* buffer, size_t* size) {
    if (!isOpen()) {
        return failNotOpen();
    }
    // An aligned word is read as a register, and any other shape goes through readMemory(). The
    // choice also picks the operation named in the error text.
    const bool single = isRegister(address, *size);
    GC_ERROR result = checkArguments(address, buffer, *size);
    if (result == GC_ERR_SUCCESS) {
        const MutableBytes data(static_cast<std::uint8_t*>(buffer), *size);
        const auto read = single ? readFromWord : readMemory;
        result = gvcpStatusToGenTLError(read(*getEvisionDevice(), static_cast<std::uint32_t>(address), data));
    }
    return reportError(result, single ? "ReadRegister" : "ReadMem");
}

GC_ERROR CRemoteDevice::WritePort(std::uint64_t address, const void* buffer, size_t* size) {
    if (!isOpen()) {
        return failNotOpen();
    }
    return report(writePort(address, buffer, *size), "WritePort");
}

// Each round sends the longest run of plain registers at the front as one command, or a single
// entry when the first cannot join. Two plain registers, the heartbeat timeout and another plain
// register make three rounds of 2, 1 and 1 entries. The count in done grows only after a round
// succeeds, so on failure it excludes the entire failed batch. The open state is checked in every
// round, so a close stops the rest.
GC_ERROR CRemoteDevice::WritePortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries, size_t& done) {
    const auto joinsBatch = [this](const PORT_REGISTER_STACK_ENTRY& entry) { return canJoinBatch(entry); };
    while (!entries.empty()) {
        if (!isOpen()) {
            return failNotOpen();
        }
        const auto ahead = entries.first(std::min(entries.size(), kMaxRegisterWrites));
        const std::span batch(ahead.begin(), std::ranges::find_if_not(ahead, joinsBatch));
        const PORT_REGISTER_STACK_ENTRY& first = entries.front();
        const WriteResult result = batch.empty() ? writePort(first.Address, first.pBuffer, first.Size)
                                                 : WriteResult{writeBatch(*getEvisionDevice(), batch)};
        if (result.code != GC_ERR_SUCCESS) {
            return report(result, "WriteRegisterSet ");
        }
        const std::size_t written = batch.empty() ? 1 : batch.size();
        done += written;
        entries = entries.subspan(written);
    }
    return GC_ERR_SUCCESS;
}

GC_ERROR CRemoteDevice::failNotOpen() {
    return fail(GC_ERR_NOT_INITIALIZED, "RemoteDevice is not opened.");
}

GC_ERROR CRemoteDevice::report(WriteResult result, const char* operation) {
    return result.reported ? result.code : reportError(result.code, operation);
}

// A register whose write has consequences on the host goes on its own.
bool CRemoteDevice::canJoinBatch(const PORT_REGISTER_STACK_ENTRY& entry) const {
    // An entry with bad arguments is kept out as well, so that it reaches writePort() alone and
    // gets its own error after the entries before it were sent. The check also makes the narrowing
    // to 32 bits below lossless.
    if (!isRegister(entry.Address, entry.Size) ||
        checkArguments(entry.Address, entry.pBuffer, entry.Size) != GC_ERR_SUCCESS) {
        return false;
    }
    const auto address = static_cast<std::uint32_t>(entry.Address);
    return address != bootstrap::kHeartbeatTimeout && address != bootstrap::kGvcpConfiguration &&
           !packetSizeChannel(address) && !needsPlatformWriteHook(address);
}

CRemoteDevice::WriteResult CRemoteDevice::writePort(std::uint64_t address, const void* buffer,
                                                    std::size_t size) {
    // Must come before the cast, which would otherwise fold an address above 32 bits onto a valid
    // one.
    if (const GC_ERROR result = checkArguments(address, buffer, size); result != GC_ERR_SUCCESS) {
        return {result};
    }
    return write(static_cast<std::uint32_t>(address), {static_cast<const std::uint8_t*>(buffer), size});
}

CRemoteDevice::WriteResult CRemoteDevice::write(std::uint32_t address, Bytes data) {
    // Fetched once, so that the write and the refresh after it go to the same camera client even
    // if setEvisionDevice() runs in between.
    const auto client = getEvisionDevice();
    const bool single = isRegister(address, data.size());
    const WriteResult result = single ? writeRegister(*client, address, readBig<std::uint32_t>(data, 0))
                                      : writeMemory(*client, address, data);
    if (result.code == GC_ERR_SUCCESS && needsPlatformWriteHook(single ? address : address + data.size())) {
        return {applyPlatformWriteHook(*client)};
    }
    return result;
}

// The heartbeat follows only what the camera has accepted.
CRemoteDevice::WriteResult CRemoteDevice::writeRegister(EvisionDevice& client, std::uint32_t address,
                                                        std::uint32_t value) {
    // A packet size goes through the stream of its channel and not straight to the camera.
    if (const auto channel = packetSizeChannel(address)) {
        return writePacketSize(client, *channel, value);
    }
    const EvisionStatus status = client.writeReg(address, value);
    if (status == EV_OK && address == bootstrap::kHeartbeatTimeout) {
        setHeartbeatTimeout(value);
    } else if (status == EV_OK && address == bootstrap::kGvcpConfiguration) {
        enableHeartbeat(!disablesHeartbeat(client.getCapabilities(), value));
    }
    return {gvcpStatusToGenTLError(status)};
}

// A stream that has stopped matters more to the consumer than a size that the camera refused.
CRemoteDevice::WriteResult CRemoteDevice::writePacketSize(EvisionDevice& client, std::uint32_t channel,
                                                          std::uint32_t value) {
    // The stream gets the write as a callback, and the camera's answer is kept here so that it can
    // be reported after the stream's own result. The stream receives only the size bits of the
    // value, while the camera receives the whole register.
    EvisionStatus written = EV_OK;
    const auto send = [&] {
        written = client.writeReg(bootstrap::ofChannel(bootstrap::kStreamPacketSize, channel), value);
        return written;
    };
    GC_ERROR restarted = GC_ERR_SUCCESS;
    const bool found = streams_.with(channel, [&](CStream& stream) {
        restarted = stream.changePacketSize(value & bootstrap::kPacketSizeMask, send);
    });
    if (!found) {
        return {fail(GC_ERR_ERROR, "WritePort",
                     "Mismatch between stream selector and calculated stream address.")};
    }
    return restarted != GC_ERR_SUCCESS ? WriteResult{restarted, true}
                                       : WriteResult{gvcpStatusToGenTLError(written)};
}

// A stream has to learn of a new packet size however it is written, so a piece ends before that register.
CRemoteDevice::WriteResult CRemoteDevice::writeMemory(EvisionDevice& client, std::uint32_t address,
                                                      Bytes data) {
    const Capabilities capabilities = client.getCapabilities();
    while (!data.empty()) {
        const std::size_t limit =
            capabilities.hasGvcp(bootstrap::kHasWriteMem) ? wholeWords(address, data.size()) : 0;
        // Grows the piece word by word up to the limit or the next packet size register. With 16
        // bytes starting 8 before such a register, the first piece is 8 bytes, the register then
        // goes alone through writeIntoWord(), and the last 4 bytes form a third piece. When the
        // register comes first, or the camera lacks WRITEMEM, words stays 0 and one word or less
        // is written.
        std::uint32_t words = 0;
        while (words < limit && !isPacketSizeOfStream(address + words, capabilities.streamChannelCount)) {
            words += kGvcpWordSize;
        }
        const Bytes piece = data.first(words > 0 ? words : restOfWord(address, data.size()));
        const WriteResult result = words > 0
                                       ? WriteResult{gvcpStatusToGenTLError(client.writeMem(address, piece))}
                                       : writeIntoWord(client, address, piece);
        if (result.code != GC_ERR_SUCCESS) {
            return result;
        }
        address += static_cast<std::uint32_t>(piece.size());
        data = data.subspan(piece.size());
    }
    return {};
}

// The other bytes of the word keep their values.
CRemoteDevice::WriteResult CRemoteDevice::writeIntoWord(EvisionDevice& client, std::uint32_t address,
                                                        Bytes data) {
    // A partial word is read, patched and written back; a full word skips the read. Writing AA BB
    // at 0x1002 into a word that holds 11 22 33 44 sends 0x1122AABB to 0x1000. If the read fails
    // nothing is written, since the missing bytes would go out as zeros.
    Word word{};
    if (const EvisionStatus status = data.size() < word.size() ? readWord(client, address, word) : EV_OK;
        status != EV_OK) {
        return {gvcpStatusToGenTLError(status)};
    }
    std::ranges::copy(data, word.begin() + offsetInWord(address));
    const std::uint32_t wordAddress = address - offsetInWord(address);
    const auto value = readBig<std::uint32_t>(word, 0);
    // The packet size test uses the word's address, so even a write of one byte inside that
    // register reaches the stream with the complete new value.
    return isPacketSizeOfStream(wordAddress, client.getCapabilities().streamChannelCount)
               ? writeRegister(client, wordAddress, value)
               : WriteResult{gvcpStatusToGenTLError(client.writeReg(wordAddress, value))};
}

bool CRemoteDevice::needsPlatformWriteHook(std::uint64_t address) const {
    return zt5ChunkMode_ && address == kZt5ChunkRegister;
}

} // namespace kelcam2
