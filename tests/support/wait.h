// Waiting for a condition that another thread or process brings about.
#pragma once

#include <chrono>
#include <thread>

namespace kelcam2::test {

// Long enough for a busy machine. Only a failing test ever waits this long.
inline constexpr std::chrono::milliseconds kPatience{30'000};

// Polls until the condition holds; false when patience runs out first.
template <class Condition>
[[nodiscard]] bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace kelcam2::test
