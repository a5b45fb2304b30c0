// Writes trace lines to the log on a thread of its own, and rotates the log when it has grown too large.
// It works in passes, between which the log is closed, so that others can move or delete it.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "trace/compress_thread.h"
#include "trace/log_files.h"
#include "trace/repeat_collapser.h"
#include "trace/worker_thread.h"

namespace KHFramework::Debug {

class CDbgTraceThread final : public CWorkerThread {
public:
    static constexpr int kSizeByFreeSpace = -1;

    // Lines that are still queued are lost; finish() writes them.
    ~CDbgTraceThread() { stop(); }

    // Writes to this file from now on, and deletes the parts that an earlier run left of it. The previous
    // file stays in use when this one cannot be opened or its volume is nearly full.
    void setFile(const std::filesystem::path& path, int maxMiB);

    // Never waits for the disk: when the queue is full, lines are dropped and counted.
    void addLine(std::string_view line);

    // Stops the thread and writes all that is left, if the log can be opened. No line may be added meanwhile.
    void finish();

private:
    struct Target {
        LogFiles files;
        std::uintmax_t maxPartBytes = 0;
    };

    void run() override;
    bool runPass();
    bool writeLines(const LogFiles& files);
    void reportOpenFailure(const LogFiles& files);
    void rotateIfDue(const Target& target);

    Target currentTarget();
    bool hasLines();
    void dropLinesIfFull();
    std::vector<std::string> takeLines();

    std::mutex targetMutex_; // guards target_
    Target target_;

    std::mutex queueMutex_; // guards the two below
    std::deque<std::string> queue_;
    std::uint64_t skipped_ = 0; // dropped and not yet reported

    // These belong to the thread, and to finish() once that has ended.
    RepeatCollapser collapser_;
    bool openFailureReported_ = false;
    bool rotationFailed_ = false;
    int partCount_ = 0; // the rotations so far, up to kMaxParts
    CDbgTraceCompressThread compressor_;
};

} // namespace KHFramework::Debug
