#include "trace/debug_trace.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/clock.h"
#include "platform/lifetime.h"
#include "platform/module_path.h"
#include "platform/text.h"
#include "trace/writer_thread.h"

namespace KHFramework::Debug {
namespace {

namespace platform = kelcam2::platform;

constexpr std::size_t kLongestPath = 259;

// The text of one line, on the caller's stack. What does not fit is cut off.
class Line {
public:
    Line() { text_[0] = '\0'; }

    template <class... Args>
    void append(platform::Format<Args...> format, const Args&... args) {
        appendUnchecked(format.text(), platform::printable(args)...);
    }

    void appendMessage(const char* format, std::va_list arguments) {
        const int added = platform::printInto(std::span(text_).subspan(length_), format, arguments);
        length_ = std::min(length_ + std::max(added, 0), text_.size() - 1);
        text_[length_] = '\0';
    }

    const char* text() const { return text_.data(); }

private:
    void appendUnchecked(const char* format, ...) {
        std::va_list arguments;
        va_start(arguments, format);
        appendMessage(format, arguments);
        va_end(arguments);
    }

    std::array<char, 8192> text_;
    std::size_t length_ = 0;
};

void appendTimestamp(Line& line) {
    const auto [time, milliseconds] = platform::localTime();
    line.append("%02u.%02u.%02u %02u:%02u:%02u,%06u; ", time.tm_mday, time.tm_mon + 1,
                time.tm_year + platform::kFirstCalendarYear, time.tm_hour, time.tm_min, time.tm_sec,
                milliseconds * 1000);
}

void appendLevelTag(Line& line, std::uint64_t level) {
    if ((level & TraceMaskError) != 0) {
        line.append("Err; ");
    } else if ((level & TraceMaskWarning) != 0) {
        line.append("Wrn; ");
    } else if ((level & TraceMaskInformation) != 0) {
        line.append("Inf; ");
    }
}

// Tracing is never a reason for its caller to fail, not even when memory runs out.
template <class Action>
bool attempt(Action action) {
    try {
        action();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::int64_t monotonicTickMs() {
    return static_cast<std::int64_t>(platform::nowMs());
}

CDebugTrace::CDebugTrace(std::uint64_t outputs, TickSource tick) : outputs_(outputs), tick_(tick) {}

CDebugTrace::~CDebugTrace() {
    enable(false);
}

void CDebugTrace::enable(bool on) {
    const std::lock_guard control(controlMutex_);
    enabled_ = on;
    if (on) {
        return;
    }
    std::unique_lock lock(mutex_);
    const std::unique_ptr<CDbgTraceThread> writer = std::move(writer_);
    lock.unlock();
    if (writer && !platform::isUnloading()) {
        attempt([&] { writer->finish(); });
    }
}

void CDebugTrace::setFilePath(const std::filesystem::path& path) {
    const std::lock_guard control(controlMutex_);
    const std::lock_guard lock(mutex_);
    attempt([&] {
        logPath_ = path;
        std::ofstream(path, std::ios::trunc).close();
        if (writer_) {
            writer_->setFile(path, CDbgTraceThread::kSizeByFreeSpace);
        }
    });
}

bool CDebugTrace::setFilePath(const char* path) {
    const std::string_view text = path != nullptr ? path : "";
    return !text.empty() && text.size() <= kLongestPath &&
           attempt([&] { setFilePath(platform::pathFromText(text)); });
}

void CDebugTrace::trace(const char* prefix, std::int64_t channel, std::int64_t level,
                        std::int64_t /*userLevel*/, const char* format, std::va_list arguments) {
    const std::uint64_t mask = levelMask_;
    const std::uint64_t levelBits = level != 0 ? static_cast<std::uint64_t>(level) : mask;
    if (!enabled_ || channel != 0 || (levelBits & mask) == 0) {
        return;
    }
    attempt([&] {
        const std::uint64_t options = options_;
        Line line;
        if ((options & TraceOptionTimestamp) != 0) {
            appendTimestamp(line);
            if ((options & TraceOptionTimestampDiff) != 0) {
                const std::int64_t elapsed = millisecondsSincePreviousLine();
                line.append("%lld,%06lld; ", elapsed / 1000, elapsed % 1000 * 1000);
            }
        }
        if ((options & TraceOptionPrefix) != 0) {
            line.append("%s; ", prefix);
        }
        appendLevelTag(line, levelBits);
        line.appendMessage(format, arguments);
        if ((options & TraceOptionNewline) != 0) {
            line.append("\n");
        }
        send(line.text());
    });
}

std::int64_t CDebugTrace::millisecondsSincePreviousLine() {
    const std::int64_t now = tick_();
    const std::int64_t previous = previousLineMs_.exchange(now);
    // Another thread may have read the clock later and still come first.
    return previous != 0 ? std::max<std::int64_t>(now - previous, 0) : 0;
}

void CDebugTrace::send(const char* line) {
    const std::uint64_t outputs = outputs_;
    if ((outputs & TraceOutputDebugger) != 0) {
        platform::writeToDebugger(line);
    }
    if ((outputs & TraceOutputFile) != 0) {
        sendToFile(line);
    }
}

void CDebugTrace::sendToFile(std::string_view line) {
    const std::lock_guard lock(mutex_);
    // A line that was being built while the trace was disabled must not bring the writer back.
    if (!enabled_) {
        return;
    }
    if (!writer_) {
        auto writer = std::make_unique<CDbgTraceThread>();
        writer->setFile(logPath_, CDbgTraceThread::kSizeByFreeSpace);
        writer_ = std::move(writer);
    }
    writer_->addLine(line);
    // With every line, in case there was no thread to be had before.
    writer_->start();
}

CDebugTrace& moduleTrace() {
    static platform::ProcessWide<CDebugTrace> trace(TraceOutputDebugger);
    return *trace;
}

} // namespace KHFramework::Debug
