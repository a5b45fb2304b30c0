// Runs one measurement. Each has a process of its own, so that none inherits the settings, the heap or the
// threads of another.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include "bench/support/measurement.h"
#include "bench/support/table.h"

namespace kelcam2::bench {
namespace {

auto& measurements() {
    static std::map<std::string, void (*)()> byName;
    return byName;
}

const Measurement heading("heading", printHeading);

} // namespace

Measurement::Measurement(const char* name, void (*run)()) {
    measurements().emplace(name, run);
}

} // namespace kelcam2::bench

int main(int argc, char** argv) {
    const auto& known = kelcam2::bench::measurements();
    if (argc != 2 || !known.contains(argv[1]) || std::getenv("KELCAM2_TEST_NETWORK") == nullptr) {
        std::fprintf(stderr, "Usage: scripts/in-test-network %s MEASUREMENT\n", argv[0]);
        for (const auto& [name, run] : known) {
            std::fprintf(stderr, "    %s\n", name.c_str());
        }
        return EXIT_FAILURE;
    }
    try {
        known.at(argv[1])();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
