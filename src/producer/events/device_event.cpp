#include "producer/events/device_event.h"

#include "platform/text.h"

namespace kelcam2 {
namespace {

constexpr std::size_t kLongestMessage = 576;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kExtendedRecordSize = 24;

constexpr std::size_t kFlagsOffset = 1;
constexpr std::size_t kCommandLowByteOffset = 3;
constexpr std::size_t kEventIdOffset = 10;

constexpr std::uint8_t kExtendedIdsFlag = 0x10;
constexpr std::uint8_t kEventCommand = 0xC0;
constexpr std::uint8_t kEventDataCommand = 0xC2;

using Entry = std::vector<std::uint8_t>;

std::vector<Entry> splitIntoEntries(Bytes message) {
    std::vector<Entry> entries;
    if (message.size() < kHeaderSize + kRecordSize) {
        return entries;
    }
    if (message[kCommandLowByteOffset] == kEventDataCommand) {
        entries.emplace_back(message.begin(), message.end());
    } else if (message[kCommandLowByteOffset] == kEventCommand) {
        const bool extended = (message[kFlagsOffset] & kExtendedIdsFlag) != 0;
        const std::size_t recordSize = extended ? kExtendedRecordSize : kRecordSize;
        for (std::size_t at = kHeaderSize; at + recordSize <= message.size(); at += recordSize) {
            Entry& entry = entries.emplace_back(kHeaderSize + recordSize);
            const auto record = std::ranges::copy(message.first(kHeaderSize), entry.begin()).out;
            std::ranges::copy(message.subspan(at, recordSize), record);
        }
    }
    return entries;
}

std::uint16_t eventId(Bytes data) {
    return readBig<std::uint16_t>(data, kEventIdOffset);
}

} // namespace

CEventDevEvent::CEventDevEvent() : QueuedEvent({EVENT_REMOTE_DEVICE, kLongestMessage, kLongestMessage}) {}

void CEventDevEvent::fire(Bytes message) {
    std::vector<Entry> entries = splitIntoEntries(message);
    append(entries);
}

GC_ERROR CEventDevEvent::handOutEntry(const Entry& entry, void* buffer, size_t* size) {
    return handOut(buffer, size, entry);
}

bool CEventDevEvent::isPlausible(Bytes data) const {
    return data.size() >= kEventIdOffset + sizeof(std::uint16_t);
}

InfoValue CEventDevEvent::dataId(Bytes data) const {
    return InfoValue::text(formatString("%X", eventId(data)));
}

InfoValue CEventDevEvent::dataValue(Bytes data) const {
    return {INFO_DATATYPE_PTR, data.subspan(kHeaderSize)};
}

InfoValue CEventDevEvent::dataNumId(Bytes data) const {
    return InfoValue::uint64(eventId(data));
}

} // namespace kelcam2
