/*
 * Prints the results to standard output as rows of one Markdown table. Both forms of print end in
 * printCells, which pads the cells to the shared widths and flushes after the row.
 */
#include "bench/support/table.h"

#include <array>
#include <cstdio>

namespace kelcam2::bench {
namespace {

constexpr std::array<std::size_t, 6> kWidths{67, 24, 9, 5, 16, 6};

void printCells(std::array<std::string, kWidths.size()> cells, char filler = ' ') {
    for (std::size_t column = 0; column < cells.size(); ++column) {
        // A text longer than its column is kept whole and pushes the rest of the row to the right.
        cells[column].resize(std::max(cells[column].size(), kWidths[column]), filler);
        std::printf("| %s ", cells[column].c_str());
    }
    std::puts("|");
    std::fflush(stdout);
}

// Keeps about three digits: 1.234 becomes 1.23, 12.34 becomes 12.3 and 123.4 becomes 123.
std::string quantity(double value, const char* unit) {
    return decimal(value, value < 10 ? 2 : value < 100 ? 1 : 0) + " " + unit;
}

} // namespace

void printHeading() {
    printCells({"what", "figure", "floor", "ratio", "target", "result"});
    // Empty cells filled with dashes make the separator line that Markdown needs below a heading.
    printCells({}, '-');
}

void print(const Row& row) {
    const char* result = !row.met ? "" : *row.met ? "met" : "MISSED";
    printCells({row.what, row.figure, row.floor, row.ratio, row.target, result});
}

void print(const std::string& what, const Comparison& comparison, const char* unit, double highestRatio) {
    print({.what = what,
           .figure = quantity(comparison.figure, unit),
           .floor = quantity(comparison.floor, unit),
           .ratio = decimal(comparison.ratio, 2),
           .target = "<= " + decimal(highestRatio, 1),
           .met = comparison.ratio <= highestRatio});
}

} // namespace kelcam2::bench
