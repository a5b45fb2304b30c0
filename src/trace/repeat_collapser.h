// Shortens a run of lines that differ only in their time to the first, a summary, and the last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KHFramework::Debug {

class RepeatCollapser {
public:
    // Appends what is to be written now. A repeat is held back until its run ends.
    void add(std::string_view line, std::string& output);

    // Appends what has been held back.
    void endRun(std::string& output);

private:
    std::string runText_; // what a repeat has after its time fields
    std::string lastRepeat_;
    std::uint64_t repeats_ = 0;
};

} // namespace KHFramework::Debug
