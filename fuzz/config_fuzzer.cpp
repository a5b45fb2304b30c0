// The configuration file. Whatever it holds, the settings stay within what their users rely on.
#include <sstream>

#include "harness.h"
#include "producer/modules/system/config_file.h"
#include "settings/settings.h"

namespace kelcam2::fuzz {
namespace {

void load(std::string_view text) {
    std::istringstream file{std::string(text)};
    loadConfigFile(file);

    for (const std::int32_t size : {settings.streamSocketSize.load(), settings.controlSocketSize.load(),
                                    settings.messageSocketSize.load()}) {
        require(size >= settings.minSocketSize && size <= settings.maxSocketSize,
                "a socket size is out of range");
    }
    require(isValidControlChannelTimeout(settings.controlChannelTimeout),
            "the control time-out is out of range");
    require(settings.streamChannelReceiveTimeout != 0, "the receive thread would spin");
    require(settings.throughputCalculationEntries != 0, "the throughput would be the mean of nothing");
    require(settings.dhcpVendorPrefixes.front() == kMakerMacPrefix, "the maker's prefix is lost");
}

} // namespace
} // namespace kelcam2::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    using namespace kelcam2::fuzz;
    // The deepest file that is parsed at all, and one far beyond.
    for (const std::size_t depth : {400, 100'000}) {
        load(nested("<a>", "</a>", depth));
        load(nested("<a b=''>c<!---->", "", depth));
        load("<!DOCTYPE a " + nested("[", "]", depth) + ">");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelcam2::fuzz::load(kelcam2::fuzz::asText(data, size));
    return 0;
}
