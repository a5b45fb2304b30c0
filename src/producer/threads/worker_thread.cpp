#include "producer/threads/worker_thread.h"

#include <exception>

namespace kelcam2 {
namespace {

constexpr std::chrono::milliseconds kPauseAfterException{100};

} // namespace

bool CProducerWorkerThread::start() {
    return launch([this] { threadProc(); });
}

// A moment without memory must not end a heartbeat or a watch for good.
void CProducerWorkerThread::threadProc() {
    do {
        try {
            run();
            return;
        } catch (const std::exception&) {
            // What the body was in the middle of is given up.
        }
    } while (wait(kPauseAfterException) != WaitResult::Stopped);
}

} // namespace kelcam2
