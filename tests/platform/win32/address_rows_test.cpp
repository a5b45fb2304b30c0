/*
 * Feeds usableAddresses with linked lists shaped like those of GetAdaptersAddresses and compares
 * the rows it returns, in order. Each test describes adapters and their addresses as plain values,
 * and AdapterTable turns these into the system's structures. One test varies the states and flags
 * that decide whether an address counts, the other the prefix lengths from which the masks come.
 */
#include "platform/win32/address_rows.h"

#include <ws2tcpip.h>

#include <gmock/gmock.h>

#include <list>
#include <vector>

#include "support/camera/constants.h"

namespace kelcam2::platform {
namespace {

using test::cam::ip;
using test::cam::kMask;

struct Address {
    Ipv4 address = 0;
    // Gives the mask kMask, which the tests expect for addresses that name no other prefix.
    UINT8 prefixLength = 24;
    IP_DAD_STATE dadState = IpDadStatePreferred;
    DWORD flags = 0;
    bool ipv6 = false; // 2001:db8::1
};

struct Adapter {
    IF_INDEX index = 0;
    IF_OPER_STATUS status = IfOperStatusUp;
    std::vector<Address> addresses;
};

// The linked lists that GetAdaptersAddresses fills, made of the adapters given.
class AdapterTable {
public:
    // Both levels are chained through a pointer to the link that is to be filled next: at first
    // first_ or FirstUnicastAddress, then the Next of the entry just added. An adapter without
    // addresses thus keeps a null FirstUnicastAddress.
    explicit AdapterTable(const std::vector<Adapter>& adapters) {
        IP_ADAPTER_ADDRESSES** nextAdapter = &first_;
        for (const Adapter& adapter : adapters) {
            // The new entry is value-initialised, so its links are null and the last one ends the
            // list.
            IP_ADAPTER_ADDRESSES& entry = adapters_.emplace_back();
            entry.IfIndex = adapter.index;
            entry.OperStatus = adapter.status;
            *nextAdapter = &entry;
            nextAdapter = &entry.Next;
            IP_ADAPTER_UNICAST_ADDRESS** next = &entry.FirstUnicastAddress;
            for (const Address& address : adapter.addresses) {
                *next = &unicast(address);
                next = &(*next)->Next;
            }
        }
    }

    const IP_ADAPTER_ADDRESSES* first() const { return first_; }

private:
    IP_ADAPTER_UNICAST_ADDRESS& unicast(const Address& address) {
        SOCKADDR_INET& socketAddress = socketAddresses_.emplace_back();
        if (address.ipv6) {
            socketAddress.Ipv6.sin6_family = AF_INET6;
            socketAddress.Ipv6.sin6_addr = {{{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}};
        } else {
            socketAddress.Ipv4.sin_family = AF_INET;
            // Ipv4 holds the address in host byte order, while a socket address wants network
            // order.
            socketAddress.Ipv4.sin_addr.s_addr = htonl(address.address);
        }
        IP_ADAPTER_UNICAST_ADDRESS& entry = unicasts_.emplace_back();
        entry.Flags = address.flags;
        // The entry only points to the socket address, which therefore has to live in a member of
        // the table.
        entry.Address = {reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress};
        entry.DadState = address.dadState;
        entry.OnLinkPrefixLength = address.prefixLength;
        return entry;
    }

    IP_ADAPTER_ADDRESSES* first_ = nullptr;
    // The structures point to one another, so their containers must not move elements as they
    // grow. A std::list keeps them in place, where a std::vector would leave dangling links.
    std::list<IP_ADAPTER_ADDRESSES> adapters_;
    std::list<IP_ADAPTER_UNICAST_ADDRESS> unicasts_;
    std::list<SOCKADDR_INET> socketAddresses_;
};

TEST(AddressRows, TakeOnlyTheOwnAddressesOfAdaptersThatAreUp) {
    struct Case {
        IF_OPER_STATUS status;
        IP_DAD_STATE dadState;
        DWORD flags;
        bool usable;
    };
    const std::vector<Case> cases{
        {IfOperStatusUp, IpDadStatePreferred, 0, true},
        {IfOperStatusUp, IpDadStatePreferred, IP_ADAPTER_ADDRESS_DNS_ELIGIBLE, true},
        {IfOperStatusUp, IpDadStateTentative, 0, false},
        {IfOperStatusUp, IpDadStateDuplicate, 0, false},
        {IfOperStatusUp, IpDadStateDeprecated, 0, false},
        {IfOperStatusUp, IpDadStateInvalid, 0, false},
        {IfOperStatusDown, IpDadStatePreferred, 0, false},
        {IfOperStatusLowerLayerDown, IpDadStatePreferred, 0, false},
        {IfOperStatusDormant, IpDadStatePreferred, 0, false},
        {IfOperStatusNotPresent, IpDadStatePreferred, 0, false},
        // A cluster address, which Windows says most programs are not to use.
        {IfOperStatusUp, IpDadStatePreferred, IP_ADAPTER_ADDRESS_TRANSIENT, false},
    };
    std::vector<Adapter> adapters;
    std::vector<AddressInfo> usable;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto index = static_cast<IF_INDEX>(i + 1);
        const Ipv4 address = ip(10, 0, 0, static_cast<std::uint8_t>(index));
        adapters.push_back({index, cases[i].status, {{address, 24, cases[i].dadState, cases[i].flags}}});
        if (cases[i].usable) {
            usable.push_back({index, address, kMask});
        }
    }

    // The temporary table lives until the end of the full expression, long enough for the walk
    // over its lists.
    EXPECT_EQ(usableAddresses(AdapterTable(adapters).first()), usable);
}

TEST(AddressRows, TakeEveryIpv4AddressOfAnAdapterWithTheMaskOfItsPrefix) {
    const AdapterTable table({
        {7,
         IfOperStatusUp,
         {{.prefixLength = 32, .ipv6 = true},
          {.address = ip(10, 0, 0, 5), .prefixLength = 8},
          {.address = ip(192, 0, 2, 1)},
          {.address = ip(192, 0, 2, 9), .prefixLength = 32},
          {.address = ip(169, 254, 0, 1), .prefixLength = 0},
          {.address = ip(10, 9, 9, 9), .prefixLength = 33}}},
        {3, IfOperStatusUp, {{.address = ip(172, 16, 0, 1), .prefixLength = 16}}},
    });

    EXPECT_EQ(usableAddresses(table.first()), (std::vector<AddressInfo>{
                                                  {7, ip(10, 0, 0, 5), ip(255, 0, 0, 0)},
                                                  {7, ip(192, 0, 2, 1), kMask},
                                                  {7, ip(192, 0, 2, 9), ip(255, 255, 255, 255)},
                                                  {7, ip(169, 254, 0, 1), 0},
                                                  {3, ip(172, 16, 0, 1), ip(255, 255, 0, 0)},
                                              }));
}

} // namespace
} // namespace kelcam2::platform
