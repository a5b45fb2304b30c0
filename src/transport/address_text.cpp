#include "transport/address_text.h"

#include "platform/text.h"

namespace kelcam2 {
namespace {

constexpr int kByteBits = 8;
constexpr int kFirstOctetShift = 24;
constexpr int kMacDeviceBits = 24;

} // namespace

std::string ipToString(Ipv4 address) {
    const auto octet = [address](int index) {
        return static_cast<std::uint8_t>(address >> (kFirstOctetShift - index * kByteBits));
    };
    return formatString("%u.%u.%u.%u", octet(0), octet(1), octet(2), octet(3));
}

Ipv4 stringToIp(std::string_view text) {
    Ipv4 address = 0;
    std::uint32_t number = 0;
    int shift = kFirstOctetShift;
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            number = number * 10 + static_cast<std::uint32_t>(character - '0');
        } else if (character == '.') {
            if (shift == 0) {
                break;
            }
            address |= number << shift;
            number = 0;
            shift -= kByteBits;
        }
    }
    return address | number << shift;
}

std::string formatMac(const MacAddress& mac) {
    return formatString("%02x_%02x_%02x_%02x_%02x_%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

std::uint64_t macToNumber(const MacAddress& mac) {
    std::uint64_t number = 0;
    for (const std::uint8_t byte : mac) {
        number = number << kByteBits | byte;
    }
    return number;
}

MacAddress macFromNumber(std::uint64_t number) {
    MacAddress mac{};
    for (std::size_t index = mac.size(); index > 0; --index) {
        mac[index - 1] = static_cast<std::uint8_t>(number);
        number >>= kByteBits;
    }
    return mac;
}

std::uint32_t macPrefix(const MacAddress& mac) {
    return static_cast<std::uint32_t>(macToNumber(mac) >> kMacDeviceBits);
}

} // namespace kelcam2
