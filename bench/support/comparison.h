// Takes a figure against its floor. The two alternate, so that whatever else the machine does hits both.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace kelcam2::bench {

// Each is the median over the rounds, so the ratio need not be the quotient of the other two.
struct Comparison {
    double figure = 0;
    double floor = 0;
    double ratio = 0;
};

inline double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

template <class Figure, class Floor>
Comparison compare(int rounds, Figure takeFigure, Floor takeFloor) {
    // Page faults and first calls stay out of the result.
    takeFigure();
    takeFloor();

    std::vector<double> figures;
    std::vector<double> floors;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        figures.push_back(takeFigure());
        floors.push_back(takeFloor());
        ratios.push_back(figures.back() / floors.back());
    }
    return {median(figures), median(floors), median(ratios)};
}

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::duration<double, std::nano>;
using Microseconds = std::chrono::duration<double, std::micro>;
using Seconds = std::chrono::duration<double>;

template <class Work>
Nanoseconds timeOf(Work work) {
    const auto start = Clock::now();
    work();
    return Clock::now() - start;
}

} // namespace kelcam2::bench
