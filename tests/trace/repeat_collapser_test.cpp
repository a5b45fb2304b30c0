#include "trace/repeat_collapser.h"

#include <gmock/gmock.h>

#include <vector>

namespace KHFramework::Debug {
namespace {

std::string collapse(const std::vector<std::string>& lines) {
    RepeatCollapser collapser;
    std::string output;
    for (const std::string& line : lines) {
        collapser.add(line, output);
    }
    collapser.endRun(output);
    return output;
}

// A letter is a traced line with that message and its position as the time; '-' is a line without fields.
std::vector<std::string> linesOf(std::string_view messages) {
    std::vector<std::string> lines;
    for (const char message : messages) {
        const std::string time = "19.12.2026 12:57:0" + std::to_string(lines.size()) + ",000000; 1,000000; ";
        lines.push_back(message == '-' ? "plain\n" : time + "module; Inf; " + message + "\n");
    }
    return lines;
}

TEST(RepeatCollapser, KeepsTheFirstAndTheLastOfARunAndCountsTheRest) {
    const auto lines = linesOf("AAAAABCCC");
    EXPECT_EQ(collapse(lines),
              lines[0] +
                  "19.12.2026 12:57:04,000000; 1,000000; module; skip; previous message; 3; times before\n" +
                  lines[4] + lines[5] + lines[6] +
                  "19.12.2026 12:57:08,000000; 1,000000; module; skip; previous message; 1; times before\n" +
                  lines[8]);
}

TEST(RepeatCollapser, LetsARunOutlastALineWithoutFieldsAndResumeAfterOneOtherLine) {
    const auto lines = linesOf("AA-ABAAC");
    const auto summary = [](const std::string& last) {
        return last.substr(0, last.find(" Inf")) + " skip; previous message; 1; times before\n" + last;
    };
    EXPECT_EQ(collapse(lines),
              lines[0] + lines[2] + summary(lines[3]) + lines[4] + summary(lines[6]) + lines[7]);
}

TEST(RepeatCollapser, NeitherSwallowsNorReordersOtherLines) {
    const std::vector<std::string> cases[] = {
        linesOf("AAB"),
        linesOf("----"),
        {"Inf; one; called\n", "Inf; two; called\n", "Inf; three; called\n"},
    };
    for (const auto& lines : cases) {
        std::string all;
        for (const std::string& line : lines) {
            all += line;
        }
        EXPECT_EQ(collapse(lines), all);
    }
}

} // namespace
} // namespace KHFramework::Debug
