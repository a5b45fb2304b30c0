// Fractions as text, for which formatString has no conversion.
#pragma once

#include <iomanip>
#include <sstream>
#include <string>

namespace kelcam2::bench {

inline std::string decimal(double value, int places) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(places) << value;
    return text.str();
}

} // namespace kelcam2::bench
