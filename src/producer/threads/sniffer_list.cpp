// The list of DHCP watchers, and the one thread that listens for them all.
#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/lifetime.h"
#include "platform/udp_socket.h"
#include "producer/threads/sniffer_thread.h"
#include "producer/threads/worker_thread.h"
#include "settings/settings.h"
#include "trace/trace.h"
#include "transport/address_text.h"
#include "transport/bytes.h"

namespace kelcam2 {
namespace {

constexpr std::uint16_t kDhcpServerPort = 67;
constexpr std::size_t kHardwareAddressOffset = 28;
constexpr std::size_t kHardwareAddressEnd = kHardwareAddressOffset + sizeof(MacAddress);

// The receive is ended by an interrupt, so its time-out does not matter.
constexpr std::chrono::hours kReceiveTimeout{1};
// Keeps a failing socket from spinning, and a storm of requests from starving a removal.
constexpr std::chrono::milliseconds kRest{20};

bool isFromCamera(Bytes request) {
    if (request.size() < kHardwareAddressEnd) {
        return false;
    }
    MacAddress mac{};
    std::ranges::copy(request.subspan(kHardwareAddressOffset, mac.size()), mac.begin());
    const std::uint32_t prefix = macPrefix(mac);
    return std::ranges::any_of(settings.dhcpVendorPrefixes,
                               [&](const auto& known) { return known == prefix; });
}

class GlobSnifferThread final : private CProducerWorkerThread {
public:
    ~GlobSnifferThread() override { stopListening(); }

    bool add(SnifferThread& watcher);
    void remove(SnifferThread& watcher);

private:
    bool startListening();
    void stopListening();
    void run() override;
    void checkAll();

    // Held by add() and remove() and never by the thread. It guards snifferSocket_, which is set while the
    // thread runs, so the port is free again before the next watcher wants it.
    std::mutex registrationMutex_;
    std::unique_ptr<platform::UdpSocket> snifferSocket_;

    std::mutex snifferMutex_; // guards snifferList_, and is held while they check
    std::vector<SnifferThread*> snifferList_;
};

bool GlobSnifferThread::add(SnifferThread& watcher) {
    const std::lock_guard registration(registrationMutex_);
    if (!snifferSocket_ && !startListening()) {
        traceInfo("%s; watching DHCP request failed; check superuser rights", "add_sniffer_thread_to_list");
        return false;
    }
    const std::lock_guard lock(snifferMutex_);
    if (std::ranges::count(snifferList_, &watcher) == 0) {
        snifferList_.push_back(&watcher);
    }
    return true;
}

void GlobSnifferThread::remove(SnifferThread& watcher) {
    const std::lock_guard registration(registrationMutex_);
    std::unique_lock lock(snifferMutex_);
    std::erase(snifferList_, &watcher);
    if (snifferList_.empty()) {
        lock.unlock();
        stopListening();
    }
}

bool GlobSnifferThread::startListening() {
    snifferSocket_ = platform::UdpSocket::open();
    if (snifferSocket_ && snifferSocket_->bind({kAnyAddress, kDhcpServerPort}) && start()) {
        return true;
    }
    snifferSocket_.reset();
    return false;
}

void GlobSnifferThread::stopListening() {
    if (snifferSocket_) {
        snifferSocket_->interrupt();
        stop();
        snifferSocket_.reset();
    }
}

void GlobSnifferThread::run() {
    using platform::ReceiveResult;
    std::array<std::uint8_t, kHardwareAddressEnd> buffer{}; // the rest of a request is cut off
    while (!stopRequested()) {
        Datagram request;
        const ReceiveResult result = snifferSocket_->receive(buffer, kReceiveTimeout, request);
        if (result != ReceiveResult::Received) {
            wait(kRest);
        } else if (isFromCamera(request.bytes)) {
            checkAll();
            wait(kRest);
        }
    }
}

void GlobSnifferThread::checkAll() {
    const std::lock_guard lock(snifferMutex_);
    for (SnifferThread* watcher : snifferList_) {
        watcher->CheckNewDevices();
    }
}

GlobSnifferThread& snifferThread() {
    static platform::ProcessWide<GlobSnifferThread> thread;
    return *thread;
}

} // namespace

bool add_sniffer_thread_to_list(SnifferThread& watcher) {
    return snifferThread().add(watcher);
}

void remove_sniffer_thread_from_list(SnifferThread& watcher) {
    snifferThread().remove(watcher);
}

} // namespace kelcam2
