#include "trace/repeat_collapser.h"

#include "platform/text.h"

namespace KHFramework::Debug {
namespace {

constexpr int kTimeFields = 2;    // the time stamp and the time difference
constexpr int kSummaryFields = 3; // those and the module name

// The first fields of the line with their semicolons; empty when it has fewer.
std::string_view leadingFields(std::string_view line, int count) {
    std::size_t end = 0;
    for (int field = 0; field < count; ++field) {
        end = line.find(';', end);
        if (end == std::string_view::npos) {
            return {};
        }
        ++end;
    }
    return line.substr(0, end);
}

// Where the time options are off, the first fields hold text, and that has to be compared too.
// Empty for a line without fields, which takes no part in runs.
std::string_view comparedText(std::string_view line) {
    const std::string_view fields = leadingFields(line, kTimeFields);
    if (fields.empty()) {
        return {};
    }
    const std::size_t lastTimeEnd = fields.rfind(';', fields.find_first_not_of("0123456789.:,; "));
    return lastTimeEnd == std::string_view::npos ? line : line.substr(lastTimeEnd + 1);
}

} // namespace

void RepeatCollapser::add(std::string_view line, std::string& output) {
    const std::string_view text = comparedText(line);
    if (text.empty()) {
        output += line;
        return;
    }
    if (text == runText_) {
        lastRepeat_ = line;
        ++repeats_;
        return;
    }
    if (repeats_ > 0) {
        // The line that ends a run does not begin one, so the old run can resume after it.
        endRun(output);
    } else {
        runText_ = text;
    }
    output += line;
}

void RepeatCollapser::endRun(std::string& output) {
    if (repeats_ > 1) {
        output += leadingFields(lastRepeat_, kSummaryFields);
        output += kelcam2::formatString(" skip; previous message; %llu; times before\n", repeats_ - 1);
    }
    if (repeats_ > 0) {
        output += lastRepeat_;
    }
    repeats_ = 0;
}

} // namespace KHFramework::Debug
