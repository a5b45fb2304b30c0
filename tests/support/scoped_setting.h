// A process-wide setting that a test changes: the value it had comes back at the end of the scope, so
// that the next test in the same process finds it as this one did.
#pragma once

#include <atomic>
#include <type_traits>

namespace kelcam2::test {

template <class T>
class ScopedSetting {
public:
    // Keeps the value, for a test that changes the setting by some other way.
    explicit ScopedSetting(std::atomic<T>& setting) : setting_(setting), before_(setting.load()) {}
    ScopedSetting(std::atomic<T>& setting, std::type_identity_t<T> value)
        : setting_(setting), before_(setting.exchange(value)) {}
    ~ScopedSetting() { setting_ = before_; }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::atomic<T>& setting_;
    const T before_;
};

} // namespace kelcam2::test
