// Packs the rotated parts of a log into zip archives, on a thread that ends when they are done.
#pragma once

#include "trace/log_files.h"
#include "trace/worker_thread.h"

namespace KHFramework::Debug {

class CDbgTraceCompressThread final : private CWorkerThread {
public:
    // Finishes the part that is being packed, except during an unload.
    ~CDbgTraceCompressThread() { stop(); }

    // Begins a run over all parts, which the first failure ends. Call it only while none is running.
    void pack(const LogFiles& files);

    using CWorkerThread::isRunning;

private:
    void run() override;
    bool packPart(int number) const;

    LogFiles files_; // changes only between runs
};

} // namespace KHFramework::Debug
