// IPv4 and MAC addresses as texts and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/adapter_table.h"
#include "platform/endpoint.h"

namespace kelcam2 {

// "192.168.1.10"
std::string ipToString(Ipv4 address);

// Takes any text: digits accumulate, each dot closes a byte and other characters are skipped.
Ipv4 stringToIp(std::string_view text);

// "00_1a_2b_3c_4d_5e"
std::string formatMac(const MacAddress& mac);

// The 48-bit number whose most significant byte is the first on the wire.
std::uint64_t macToNumber(const MacAddress& mac);
MacAddress macFromNumber(std::uint64_t number);

// The first three bytes, which tell the vendor, as a number of the same kind.
std::uint32_t macPrefix(const MacAddress& mac);

} // namespace kelcam2
