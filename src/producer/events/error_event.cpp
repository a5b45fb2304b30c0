#include "producer/events/error_event.h"

namespace kelcam2 {
namespace {

// The layout of the event's data; the text ends at its NUL.
struct ErrorEventData {
    GC_ERROR code;
    char text[1024];
};

[[nodiscard]] GC_ERROR codeOf(Bytes data) {
    return static_cast<GC_ERROR>(readLittle<std::uint32_t>(data, offsetof(ErrorEventData, code)));
}

} // namespace

CErrorEvent::CErrorEvent(const ErrorSource& owner)
    : CEvent({EVENT_ERROR, sizeof(ErrorEventData), sizeof(ErrorEventData::text)}), owner_(owner) {}

bool CErrorEvent::isPlausible(Bytes data) const {
    return data.size() >= offsetof(ErrorEventData, text);
}

InfoValue CErrorEvent::dataId(Bytes data) const {
    return InfoValue::int32(codeOf(data));
}

InfoValue CErrorEvent::dataValue(Bytes data) const {
    return InfoValue::text(leadingText(data.subspan(offsetof(ErrorEventData, text))));
}

InfoValue CErrorEvent::dataNumId(Bytes data) const {
    return InfoValue::uint64(static_cast<std::uint64_t>(std::int64_t{codeOf(data)}));
}

} // namespace kelcam2
