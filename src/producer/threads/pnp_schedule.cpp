// The schedule of the plug-and-play watchers, and the one thread that runs their cycles.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/lifetime.h"
#include "producer/threads/pnp_interface.h"
#include "producer/threads/worker_thread.h"

namespace kelcam2 {
namespace {

using std::chrono::milliseconds;

// However short the period, the thread neither spins nor starves a removal.
constexpr milliseconds kShortestRest{100};
constexpr milliseconds kLongestRest = std::chrono::hours(1);

class PnPThread final : private CProducerWorkerThread {
public:
    ~PnPThread() override { stop(); }

    // False when no thread could be had; the watcher is then not scheduled.
    bool add(PnPInterface& watcher);
    void remove(PnPInterface& watcher);

private:
    struct Entry {
        PnPInterface* watcher;
        platform::Deadline due;
    };

    static Entry schedule_pnp_interface(PnPInterface& watcher) {
        return {&watcher, platform::Deadline(milliseconds(watcher.getWaitTime()))};
    }

    void run() override;
    milliseconds runDueCycles();

    // Held by add() and remove() and never by the thread: the start and the stop follow the schedule.
    std::mutex registrationMutex_;

    std::mutex pnpMutex_; // guards pnpSchedule_, and is held during a cycle
    std::vector<Entry> pnpSchedule_;
};

bool PnPThread::add(PnPInterface& watcher) {
    const std::lock_guard registration(registrationMutex_);
    if (!isRunning() && !start()) {
        return false;
    }
    {
        const std::lock_guard lock(pnpMutex_);
        pnpSchedule_.push_back(schedule_pnp_interface(watcher));
    }
    wake();
    return true;
}

void PnPThread::remove(PnPInterface& watcher) {
    const std::lock_guard registration(registrationMutex_);
    std::unique_lock lock(pnpMutex_);
    std::erase_if(pnpSchedule_, [&](const Entry& entry) { return entry.watcher == &watcher; });
    if (pnpSchedule_.empty()) {
        lock.unlock();
        stop();
    }
}

void PnPThread::run() {
    while (!stopRequested()) {
        wait(std::max(runDueCycles(), kShortestRest));
    }
}

// Returns the time until the next one is due.
milliseconds PnPThread::runDueCycles() {
    const std::lock_guard lock(pnpMutex_);
    for (Entry& entry : pnpSchedule_) {
        if (entry.due.passed()) {
            entry = schedule_pnp_interface(*entry.watcher);
            entry.watcher->CheckNewDevices();
        }
    }
    milliseconds rest = kLongestRest;
    for (const Entry& entry : pnpSchedule_) {
        rest = std::min(rest, entry.due.remaining());
    }
    return rest;
}

PnPThread& pnpThread() {
    static platform::ProcessWide<PnPThread> thread;
    return *thread;
}

} // namespace

bool add_pnp_interface_to_list(PnPInterface& watcher) {
    return pnpThread().add(watcher);
}

void remove_pnp_interface_from_list(PnPInterface& watcher) {
    pnpThread().remove(watcher);
}

} // namespace kelcam2
