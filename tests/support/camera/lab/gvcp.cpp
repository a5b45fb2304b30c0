#include "support/camera/lab/gvcp.h"

namespace kelcam2::test::cam {
namespace {

constexpr std::uint8_t kKey = 0x42;

void readOperands(ReceivedCommand& command) {
    const View payload = View(command.bytes).subspan(kHeaderSize);
    const std::size_t words = payload.size() / 4;
    const auto word = [&](std::size_t index) { return get<std::uint32_t>(payload, 4 * index); };
    const auto copy = [&](std::vector<std::uint32_t>& list, std::size_t first, std::size_t end,
                          std::size_t step = 1) {
        for (std::size_t i = first; i < end; i += step) {
            list.push_back(word(i));
        }
    };
    switch (command.opcode) {
    case kReadReg:
        copy(command.addresses, 0, words);
        break;
    case kWriteReg:
        copy(command.addresses, 0, words / 2 * 2, 2);
        copy(command.values, 1, words, 2);
        break;
    case kReadMem:
        command.addresses = {word(0)};
        command.values = {word(1) & 0xFFFF};
        break;
    case kWriteMem:
        command.addresses = {word(0)};
        copy(command.values, 1, words);
        break;
    case kForceIp:
        command.values = {word(5), word(9), word(13)};
        break;
    case kAction:
        copy(command.values, 0, (command.flags & kIsScheduled) != 0 ? 5 : 3);
        break;
    default:
        break;
    }
}

} // namespace

std::optional<ReceivedCommand> parseCommand(Arrival arrival, std::uint32_t destination) {
    const View bytes = arrival.bytes;
    if (bytes.size() != kHeaderSize + get<std::uint16_t>(bytes, 4) || bytes[0] != kKey) {
        return {};
    }
    ReceivedCommand command{.opcode = get<std::uint16_t>(bytes, 2),
                            .flags = bytes[1],
                            .id = get<std::uint16_t>(bytes, 6),
                            .sender = arrival.sender,
                            .destination = destination,
                            .bytes = std::move(arrival.bytes)};
    readOperands(command);
    return command;
}

ReceivedResend parseResend(const ReceivedCommand& command) {
    const View bytes = command.bytes;
    const bool longIds = (command.flags & kHasLongIds) != 0;
    return {.channel = get<std::uint16_t>(bytes, 8),
            .blockId = longIds ? get<std::uint64_t>(bytes, 20) : get<std::uint16_t>(bytes, 10),
            .first = get<std::uint32_t>(bytes, 12),
            .last = get<std::uint32_t>(bytes, 16),
            .longIds = longIds};
}

std::uint64_t forcedMac(const ReceivedCommand& command) {
    return get<std::uint64_t>(command.bytes, kHeaderSize);
}

std::optional<ReceivedEventAcknowledge> parseEventAcknowledge(View bytes) {
    if (bytes.size() != kHeaderSize) {
        return {};
    }
    return ReceivedEventAcknowledge{get<std::uint16_t>(bytes, 0), get<std::uint16_t>(bytes, 2),
                                    get<std::uint16_t>(bytes, 4), get<std::uint16_t>(bytes, 6)};
}

Buffer Answer::bytes() const {
    Buffer datagram(kHeaderSize);
    put<std::uint16_t>(datagram, 0, status);
    put<std::uint16_t>(datagram, 2, code);
    put<std::uint16_t>(datagram, 4, payload.size());
    put<std::uint16_t>(datagram, 6, id);
    append(datagram, payload);
    return datagram;
}

Answer answerTo(const ReceivedCommand& command, std::uint16_t status) {
    Answer answer{status, static_cast<std::uint16_t>(command.opcode + 1), command.id};
    if (command.opcode == kReadMem) {
        append<std::uint32_t>(answer.payload, command.addresses.front());
    } else if (command.opcode == kWriteReg || command.opcode == kWriteMem) {
        append<std::uint32_t>(answer.payload, 0); // how much was written
    }
    return answer;
}

Buffer eventMessage(const CameraEvent& event, std::uint16_t requestId) {
    constexpr std::uint16_t kNoChannel = 0xFFFF;
    const std::size_t recordSize = event.longIds ? 24 : 16;
    Buffer message(kHeaderSize);
    for (const std::uint16_t id : event.ids) {
        Buffer record(recordSize);
        put<std::uint16_t>(record, 0, event.longIds ? recordSize + event.data.size() : 0);
        put<std::uint16_t>(record, 2, id);
        put<std::uint16_t>(record, 4, kNoChannel);
        put<std::uint64_t>(record, recordSize - 8, timestampOf(requestId));
        append(message, record);
    }
    append(message, event.data);

    message[0] = kKey;
    message[1] = (event.wantsAcknowledge ? kWantsAcknowledge : 0) | (event.longIds ? kHasLongIds : 0);
    put<std::uint16_t>(message, 2, event.data.empty() ? kEvent : kEventData);
    put<std::uint16_t>(message, 4, message.size() - kHeaderSize);
    put<std::uint16_t>(message, 6, requestId);
    return message;
}

} // namespace kelcam2::test::cam
