// The two events by which a device tells the consumer's GenApi about features that changed.
#pragma once

#include <string>

#include "producer/events/event.h"

namespace kelcam2 {

// Names a feature of the camera whose cached value is no longer good.
class CEventFeatureInvalidate final : public QueuedEvent<std::string> {
public:
    CEventFeatureInvalidate();

    void fire(std::string_view featureName);

private:
    [[nodiscard]] GC_ERROR handOutEntry(const std::string& entry, void* buffer, size_t* size) override;

    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;
};

// Carries the new value of TLParamsLocked. It is active until its withdrawal begins.
class CEventFeatureChange final : public QueuedEvent<std::uint32_t> {
public:
    CEventFeatureChange();

    void fire(std::uint32_t value) { append(value); }

private:
    [[nodiscard]] GC_ERROR handOutEntry(const std::uint32_t& entry, void* buffer, size_t* size) override;
    [[nodiscard]] GC_ERROR flushRefusal() const override {
        return isRetiring() ? GC_ERR_NOT_INITIALIZED : GC_ERR_SUCCESS;
    }

    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;
};

} // namespace kelcam2
