/*
 * Queues a fixed-size record for each camera that comes or goes, and hands it out as raw bytes.
 * The data methods return parts of those bytes rather than converted values.
 */
#include "producer/events/pnp_event.h"

namespace kelcam2 {

CEventPnpEvent::CEventPnpEvent()
    : QueuedEvent({KELCAM2_EVENT_PLUG_AND_PLAY, sizeof(PnPRecord), sizeof(PnPRecord)}) {}

void CEventPnpEvent::fire(std::string_view deviceId, std::string_view serialNumber,
                          KELCAM2_PNP_STATES state) {
    PnPRecord record{.eventType = "1000", .state = state};
    // copy() cuts the text at the field's size and adds no NUL, so a text that fills the field
    // ends without one.
    deviceId.copy(record.deviceId, sizeof record.deviceId);
    serialNumber.copy(record.serialNumber, sizeof record.serialNumber);
    append(record);
}

GC_ERROR CEventPnpEvent::handOutEntry(const PnPRecord& entry, void* buffer, size_t* size) {
    return handOut(buffer, size, bytesOf(entry));
}

InfoValue CEventPnpEvent::dataId(Bytes data) const {
    // Text of 4 characters gives 5 bytes. The minimum matters when no NUL follows within the data.
    const std::size_t lengthWithNul = leadingText(data).size() + 1;
    return {INFO_DATATYPE_PTR, data.first(std::min(lengthWithNul, data.size()))};
}

InfoValue CEventPnpEvent::dataValue(Bytes data) const {
    return {INFO_DATATYPE_PTR, data};
}

InfoValue CEventPnpEvent::dataNumId(Bytes /*data*/) const {
    return InfoValue::failure(GC_ERR_NOT_IMPLEMENTED);
}

} // namespace kelcam2
