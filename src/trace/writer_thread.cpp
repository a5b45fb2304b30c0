#include "trace/writer_thread.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "platform/module_path.h"
#include "platform/text.h"
#include "trace/part_plan.h"

namespace KHFramework::Debug {
namespace {

using kelcam2::formatString;
using kelcam2::platform::pathToText;

constexpr std::size_t kMaxQueuedLines = 100'000;
constexpr std::size_t kMaxLinesPerPass = 1000;
constexpr std::chrono::milliseconds kRetryInterval{50};
// A log that cannot be moved keeps its lines up to this many parts' size, and then starts anew.
constexpr std::uintmax_t kMostPartsInUnmovedLog = 2;

std::string openFailureText(const LogFiles& files) {
    return "fopen() failed for file:" + pathToText(files.log()) + "\n\n";
}

void reportLackOfSpace(const std::filesystem::path& path) {
    if (std::ofstream log{path, std::ios::binary}) {
        const std::string text =
            "Not enough available space on volume to enable trace to file: " + pathToText(path) + "\n";
        kelcam2::consolePrintf("%s\n", text);
        log << text;
    }
}

} // namespace

void CDbgTraceThread::setFile(const std::filesystem::path& path, int maxMiB) {
    const LogFiles files(path);
    const std::optional<PartPlan> fittingPlan = planPartsFor(path);
    if (!fittingPlan) {
        reportLackOfSpace(path);
    }
    if (!std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)) {
        std::ofstream(files.openErrors(), std::ios::binary) << openFailureText(files);
        return;
    }
    files.removeParts(fittingPlan ? fittingPlan->partCount : kMaxParts);
    if (fittingPlan) {
        Target target{files, (maxMiB > 0 ? maxMiB : fittingPlan->partMiB) * kBytesPerMiB};
        const std::lock_guard lock(targetMutex_);
        target_ = std::move(target);
    }
}

void CDbgTraceThread::addLine(std::string_view line) {
    std::string copy(line);
    std::unique_lock lock(queueMutex_);
    if (queue_.size() >= kMaxQueuedLines) {
        ++skipped_;
        return;
    }
    queue_.push_back(std::move(copy));
    // The thread waits only once it has found the queue empty.
    const bool isFirst = queue_.size() == 1;
    lock.unlock();
    if (isFirst) {
        wake();
    }
}

void CDbgTraceThread::finish() {
    stop();
    const LogFiles files = currentTarget().files;
    while (hasLines() && writeLines(files)) {
    }
    std::string heldBack;
    collapser_.endRun(heldBack);
    if (!heldBack.empty()) {
        std::ofstream(files.log(), std::ios::app) << heldBack;
    }
}

void CDbgTraceThread::run() {
    do {
        while (!stopRequested() && hasLines()) {
            if (!runPass()) {
                wait(kRetryInterval);
            }
        }
    } while (wait() != WaitResult::Stopped);
}

bool CDbgTraceThread::runPass() {
    try {
        const Target target = currentTarget();
        if (!writeLines(target.files)) {
            return false;
        }
        rotateIfDue(target);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// False when there is no log to write to; the lines then stay queued.
bool CDbgTraceThread::writeLines(const LogFiles& files) {
    std::ofstream log(files.log(), std::ios::app);
    dropLinesIfFull();
    if (!log) {
        reportOpenFailure(files);
        return false;
    }
    openFailureReported_ = false;

    const std::vector<std::string> lines = takeLines();
    std::string text;
    for (const std::string& line : lines) {
        collapser_.add(line, text);
    }
    log << text;
    if (lines.size() == kMaxLinesPerPass) {
        addLine("0; shared; DBG; Trace; Thread; while loop aborted\n");
    }
    return true;
}

void CDbgTraceThread::reportOpenFailure(const LogFiles& files) {
    // A writer that was never given a usable file has nowhere to report to.
    if (!files.log().empty() && !std::exchange(openFailureReported_, true)) {
        appendDatedReport(files.openErrors(), openFailureText(files));
    }
}

void CDbgTraceThread::rotateIfDue(const Target& target) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(target.files.log(), error);
    // The parts must keep their numbers while they are being packed.
    if (error || size <= target.maxPartBytes || compressor_.isRunning()) {
        return;
    }
    // A failed attempt has already moved the parts up.
    error = target.files.rotate(rotationFailed_ ? 0 : partCount_);
    if (!error) {
        rotationFailed_ = false;
        partCount_ = std::min(partCount_ + 1, kMaxParts);
        compressor_.pack(target.files);
        return;
    }
    if (!std::exchange(rotationFailed_, true)) {
        addLine("0; shared; DBG; Trace; Thread; Rename of trace file failed - " + error.message() + "\n");
    }
    if (const std::uintmax_t limit = kMostPartsInUnmovedLog * target.maxPartBytes; size > limit) {
        target.files.startAnew(formatString(
            "0; shared; Wrn; Trace; Thread; Trace file started anew: it could not be renamed, and had grown "
            "beyond %llu MiB\n",
            limit / kBytesPerMiB));
    }
}

CDbgTraceThread::Target CDbgTraceThread::currentTarget() {
    const std::lock_guard lock(targetMutex_);
    return target_;
}

bool CDbgTraceThread::hasLines() {
    const std::lock_guard lock(queueMutex_);
    return !queue_.empty() || skipped_ > 0;
}

// A writer this far behind starts afresh. The lines are freed after the lock is released.
void CDbgTraceThread::dropLinesIfFull() {
    std::deque<std::string> dropped;
    const std::lock_guard lock(queueMutex_);
    if (queue_.size() >= kMaxQueuedLines) {
        skipped_ += queue_.size();
        dropped.swap(queue_);
    }
}

std::vector<std::string> CDbgTraceThread::takeLines() {
    std::vector<std::string> lines;
    const std::lock_guard lock(queueMutex_);
    if (skipped_ > 0) {
        lines.push_back(
            formatString("0; shared; Wrn; Trace; Thread; Skipped the last %llu trace lines\n", skipped_));
        skipped_ = 0;
    }
    while (!queue_.empty() && lines.size() < kMaxLinesPerPass) {
        lines.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    return lines;
}

} // namespace KHFramework::Debug
