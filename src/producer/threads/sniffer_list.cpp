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
    const std::uint32_t prefix = readBig<std::uint32_t>(request, kHardwareAddressOffset) >> 8;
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

    // Held by add() and remove() and never by the thread. It guards socket_, which is set while the
    // thread runs, so the port is free again before the next watcher wants it.
    std::mutex registrationMutex_;
    std::unique_ptr<platform::UdpSocket> socket_;

    std::mutex watchersMutex_; // guards watchers_, and is held while they check
    std::vector<SnifferThread*> watchers_;
};

bool GlobSnifferThread::add(SnifferThread& watcher) {
    const std::lock_guard registration(registrationMutex_);
    if (!socket_ && !startListening()) {
        traceInfo("%s; watching DHCP request failed; check superuser rights", "add_sniffer_thread_to_list");
        return false;
    }
    const std::lock_guard lock(watchersMutex_);
    if (std::ranges::count(watchers_, &watcher) == 0) {
        watchers_.push_back(&watcher);
    }
    return true;
}

void GlobSnifferThread::remove(SnifferThread& watcher) {
    const std::lock_guard registration(registrationMutex_);
    std::unique_lock lock(watchersMutex_);
    std::erase(watchers_, &watcher);
    if (watchers_.empty()) {
        lock.unlock();
        stopListening();
    }
}

bool GlobSnifferThread::startListening() {
    socket_ = platform::UdpSocket::open();
    if (socket_ && socket_->bind({kAnyAddress, kDhcpServerPort}) && start()) {
        return true;
    }
    socket_.reset();
    return false;
}

void GlobSnifferThread::stopListening() {
    if (socket_) {
        socket_->interrupt();
        stop();
        socket_.reset();
    }
}

void GlobSnifferThread::run() {
    using platform::ReceiveResult;
    std::array<std::uint8_t, kHardwareAddressEnd> buffer{}; // the rest of a request is cut off
    while (!stopRequested()) {
        Datagram request;
        const ReceiveResult result = socket_->receive(buffer, kReceiveTimeout, request);
        if (result != ReceiveResult::Received) {
            wait(kRest);
        } else if (isFromCamera(request.bytes)) {
            checkAll();
            wait(kRest);
        }
    }
}

void GlobSnifferThread::checkAll() {
    const std::lock_guard lock(watchersMutex_);
    for (SnifferThread* watcher : watchers_) {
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
