#include "support/camera/lab/network.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/camera/lab/socket.h"

namespace kelcam2::test::cam {
namespace {

constexpr std::uint32_t kLongestFrame = 0x20000;

Buffer captureFileHeader() {
    constexpr std::uint32_t kEthernet = 1;
    Buffer header;
    append<std::uint32_t>(header, 0xA1B2C3D4);
    append<std::uint32_t>(header, 0x0002'0004); // version
    append<std::uint64_t>(header, 0);           // time zone and accuracy
    append<std::uint32_t>(header, kLongestFrame);
    append<std::uint32_t>(header, kEthernet);
    return header;
}

} // namespace

Network::~Network() {
    while (!undo_.empty()) {
        const Change change = undo_.back();
        try {
            apply(change);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "camera_lab: the host's side stays changed: %s\n", error.what());
            undo_.pop_back();
        }
    }
}

void Network::changeHostAddress(const std::string& verb, std::uint32_t address, std::uint32_t mask) {
    if (mask == 0 || (verb != "add" && verb != "delete")) {
        throw std::invalid_argument("no such change of a host address");
    }
    apply({.add = verb == "add", .address = address, .mask = mask});
}

void Network::apply(const Change& change) {
    if (change.mask != 0) {
        runOrThrow("ip address " + std::string(change.add ? "add " : "delete ") +
                   subnetText(change.address, change.mask) + " dev host0");
    } else if (change.add) {
        // Always with the same index: a process under Wine keeps what it learnt of an adapter by its index.
        runOrThrow("ip link add host1 index 20 mtu 9000 type veth peer name cam1 mtu 9000 netns cam");
        claimAddress(Link::Second, kSecondHost + 1, kMask);
        runOrThrow("ip -n cam link set cam1 up && ip address add " + subnetText(kSecondHost, kMask) +
                   " dev host1 && ip link set host1 up");
        // The kernel notes the carrier a moment later, and drops what is sent before.
        runOrThrow(
            "until ip link show host1 | grep -q 'state UP' && ip -n cam link show cam1 | grep -q "
            "'state UP'; do sleep 0.01; done");
    } else {
        runOrThrow("ip link delete host1");
    }
    // A change that takes back the latest one leaves nothing to undo.
    if (!undo_.empty() && undo_.back() == change) {
        undo_.pop_back();
    } else {
        undo_.push_back({.add = !change.add, .address = change.address, .mask = change.mask});
    }
}

void Network::startTrickle(const StrayDatagram& datagram, std::chrono::milliseconds interval) {
    sendStray(datagram);
    trickles_.emplace_back([datagram, interval](const std::stop_token& stop) {
        std::mutex unshared;
        std::unique_lock lock(unshared);
        std::condition_variable_any pause;
        while (!pause.wait_for(lock, stop, interval, [&] { return stop.stop_requested(); })) {
            sendStray(datagram);
        }
    });
}

void Network::startCapture() {
    capture_ = Descriptor(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0), "open a capture socket");
    const int room = 64 << 20;
    setsockopt(capture_.number(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    const sockaddr_ll adapter{.sll_family = AF_PACKET,
                              .sll_protocol = htons(ETH_P_ALL),
                              .sll_ifindex = static_cast<int>(if_nametoindex("host0"))};
    checked(bind(capture_.number(), reinterpret_cast<const sockaddr*>(&adapter), sizeof adapter),
            "capture on host0");
}

std::string Network::stopCapture() {
    const Descriptor capture = std::move(capture_);
    if (!capture) {
        throw std::runtime_error("no capture is running");
    }
    Buffer file = captureFileHeader();
    Buffer frame(kLongestFrame);
    for (ssize_t size = 0; (size = recv(capture.number(), frame.data(), frame.size(), MSG_DONTWAIT)) > 0;) {
        append<std::uint64_t>(file, 0);    // time
        append<std::uint32_t>(file, size); // in the file
        append<std::uint32_t>(file, size); // on the wire
        append(file, View(frame).first(size));
    }

    static std::atomic<int> captures;
    const auto path =
        std::filesystem::temp_directory_path() / ("capture" + std::to_string(++captures) + ".pcap");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::ssize(file));
    return path;
}

} // namespace kelcam2::test::cam
