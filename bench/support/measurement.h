// A measurement prints one or more rows of the table. Each source file announces its own.
#pragma once

namespace kelcam2::bench {

struct Measurement {
    // The name selects it on the command line.
    Measurement(const char* name, void (*run)());
};

} // namespace kelcam2::bench
