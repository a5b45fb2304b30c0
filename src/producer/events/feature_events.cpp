/*
 * Queues two kinds of feature notice and later explains their bytes. fire() puts a name or a
 * number into the queue of the QueuedEvent base, handOutEntry() passes an entry's bytes on through
 * handOut(), and the data methods read an id and a value back out of such bytes.
 */
#include "producer/events/feature_events.h"

#include "platform/text.h"

namespace kelcam2 {
namespace {

constexpr std::size_t kLongestName = 576;

// Fewer than four bytes fail instead of being read past their end. The bytes 2A 00 00 00 give the
// text "42".
InfoValue leadingNumberAsText(Bytes data) {
    if (data.size() < sizeof(std::uint32_t)) {
        return InfoValue::failure(GC_ERR_INVALID_PARAMETER);
    }
    return InfoValue::text(formatString("%d", readLittle<std::uint32_t>(data, 0)));
}

} // namespace

CEventFeatureInvalidate::CEventFeatureInvalidate()
    : QueuedEvent({EVENT_FEATURE_INVALIDATE, kLongestName, kLongestName}) {}

void CEventFeatureInvalidate::fire(std::string_view featureName) {
    // The queue gets its own string, cut to the 576 characters that the constructor declares as
    // the longest entry.
    append(std::string(featureName.substr(0, kLongestName)));
}

GC_ERROR CEventFeatureInvalidate::handOutEntry(const std::string& entry, void* buffer, size_t* size) {
    return handOut(buffer, size, textBytes(entry));
}

InfoValue CEventFeatureInvalidate::dataId(Bytes data) const {
    return InfoValue::text(leadingText(data));
}

InfoValue CEventFeatureInvalidate::dataValue(Bytes data) const {
    return leadingNumberAsText(data);
}

InfoValue CEventFeatureInvalidate::dataNumId(Bytes /*data*/) const {
    return InfoValue::failure(GC_ERR_NOT_AVAILABLE);
}

CEventFeatureChange::CEventFeatureChange()
    : QueuedEvent({EVENT_FEATURE_CHANGE, sizeof(std::uint32_t), sizeof(std::uint32_t)}) {}

GC_ERROR CEventFeatureChange::handOutEntry(const std::uint32_t& entry, void* buffer, size_t* size) {
    return handOut(buffer, size, bytesOf(entry));
}

InfoValue CEventFeatureChange::dataId(Bytes /*data*/) const {
    // The entry holds only the number, so the id is a fixed text.
    return InfoValue::text("TLParamsLocked");
}

InfoValue CEventFeatureChange::dataValue(Bytes data) const {
    return leadingNumberAsText(data);
}

InfoValue CEventFeatureChange::dataNumId(Bytes /*data*/) const {
    return InfoValue::failure(GC_ERR_NOT_AVAILABLE);
}

} // namespace kelcam2
