// The latest entries of something that may go on for hours.
#pragma once

#include <deque>
#include <vector>

namespace kelcam2::test::cam {

template <class Entry>
class Log {
public:
    void add(Entry entry) {
        if (entries_.size() == kCapacity) {
            entries_.pop_front();
        }
        entries_.push_back(std::move(entry));
    }

    std::vector<Entry> entries() const { return {entries_.begin(), entries_.end()}; }

private:
    static constexpr std::size_t kCapacity = 10'000;

    std::deque<Entry> entries_;
};

} // namespace kelcam2::test::cam
