// One Ethernet adapter of the host with its IPv4 addresses, and the discovery of the cameras behind
// it. Any thread may use a record.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter_table.h"
#include "transport/network/discovery.h"
#include "transport/network/network_adapter_ip.h"

namespace kelcam2 {

// The name of the adapter behind the test interface.
inline constexpr const char* kTestAdapterName = "TestIf";

class EvisionDevice;

struct IpAndMask {
    Ipv4 ip = kAnyAddress;
    Ipv4 mask = 0;

    bool operator==(const IpAndMask&) const = default;
};

class NetworkAdapter {
public:
    explicit NetworkAdapter(platform::AdapterInfo info);

    std::uint32_t getIndex() const { return info_.index; }
    const std::string& getName() const { return info_.name; }
    const std::string& getDescription() const { return info_.description; }
    // The first byte on the wire is the most significant.
    std::uint64_t getMac() const;

    // Not zero: broadcasts go to 255.255.255.255, and not to each address's own subnet.
    std::uint8_t getGlobalDiscovery() const { return globalDiscovery_; }
    void setGlobalDiscovery(std::uint8_t flag) { globalDiscovery_ = flag; }

    // Does nothing when the record has this address with this mask.
    void addIp(Ipv4 ip, Ipv4 mask, bool testInterface = false);
    // Adds those that the record lacks, and marks its other entries as not held.
    void updateIps(const std::vector<IpAndMask>& held);
    std::size_t getIpCount() const;
    std::optional<IpAndMask> getIpAndMask(std::size_t index) const;

    // Entries are only ever appended, and each lives as long as the record.
    std::vector<NetworkAdapterIp*> getIpEntries() const;
    // Those that the adapter held at the last refresh, without 0.0.0.0.
    std::vector<NetworkAdapterIp*> getUsableIpEntries() const;
    Ipv4 getBroadcastAddress(const NetworkAdapterIp& entry) const;

    // Broadcasts a discovery from every usable address in turn, waiting for the time-out (at least
    // 20 ms) on each, and makes a client for every camera that answers, in the order of the answers.
    std::vector<std::shared_ptr<EvisionDevice>> findDevices(std::chrono::milliseconds timeout) const;

    // Asks one camera, from the first usable address whose subnet holds it, and waits for the time-out (at
    // least 20 ms). Null when there is no such address or no answer.
    std::shared_ptr<EvisionDevice> rediscover(Ipv4 camera, std::chrono::milliseconds timeout = {}) const;

    // A broadcast discovery on the entry's watch socket that only tells who answered. Nothing when
    // the request could not be sent.
    std::optional<DiscoveryAnswers> discover(NetworkAdapterIp& entry,
                                             std::chrono::milliseconds timeout) const;

private:
    const platform::AdapterInfo info_;
    std::atomic<std::uint8_t> globalDiscovery_{1};

    mutable std::mutex ipsMutex_; // guards ips_, but not the entries
    std::vector<std::unique_ptr<NetworkAdapterIp>> ips_;
};

} // namespace kelcam2
