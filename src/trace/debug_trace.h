// The library's own trace: filters each line, builds its text, and sends it to the debugger and the log.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace KHFramework::Debug {

inline constexpr std::uint64_t TraceMaskError = 0x1;
inline constexpr std::uint64_t TraceMaskWarning = 0x2;
inline constexpr std::uint64_t TraceMaskInformation = 0x4;

inline constexpr std::uint64_t TraceOutputDebugger = 0x2;
inline constexpr std::uint64_t TraceOutputFile = 0x4;

inline constexpr std::uint64_t TraceOptionTimestamp = 0x1;
inline constexpr std::uint64_t TraceOptionTimestampDiff = 0x2; // only together with the time stamp
inline constexpr std::uint64_t TraceOptionPrefix = 0x100;
inline constexpr std::uint64_t TraceOptionNewline = 0x200;

class CDbgTraceThread;

// The millisecond tick by which the time since the previous line is measured.
using TickSource = std::int64_t (*)();

// That of the monotonic clock.
std::int64_t monotonicTickMs();

// Every operation may be called from any thread, and none throws.
class CDebugTrace {
public:
    explicit CDebugTrace(std::uint64_t outputs, TickSource tick = monotonicTickMs);
    ~CDebugTrace();

    void setLevelMask(std::uint64_t mask) { levelMask_ = mask; }
    void activateLevel(std::uint64_t bits, bool on) { change(levelMask_, bits, on); }

    void setOptions(std::uint64_t options) { options_ = options; }
    void activateOption(std::uint64_t bits, bool on) { change(options_, bits, on); }

    // Without the file output no more lines are queued; a writer that exists keeps its file.
    void activateOutput(std::uint64_t bits) { outputs_ |= bits; }
    void deactivateOutput(std::uint64_t bits) { outputs_ &= ~bits; }

    // Disabling writes the queued lines, except during an unload, and leaves no thread.
    void enable(bool on);

    // Makes the file the log, and empties it.
    void setFilePath(const std::filesystem::path& path);

    // The same for the consumer's narrow text. A null, empty or over-long one is refused and changes nothing.
    bool setFilePath(const char* path);

    // A level of 0 stands for the whole level mask. Only channel 0 is traced.
    void trace(const char* prefix, std::int64_t channel, std::int64_t level, std::int64_t userLevel,
               const char* format, std::va_list arguments);

private:
    static void change(std::atomic<std::uint64_t>& value, std::uint64_t bits, bool on) {
        if (on) {
            value |= bits;
        } else {
            value &= ~bits;
        }
    }

    std::int64_t millisecondsSincePreviousLine();
    void send(const char* line);
    void sendToFile(std::string_view line);

    std::atomic<bool> enabled_{false};
    std::atomic<std::uint64_t> levelMask_{TraceMaskError};
    std::atomic<std::uint64_t> options_{TraceOptionPrefix};
    std::atomic<std::uint64_t> outputs_;
    const TickSource tick_;
    std::atomic<std::int64_t> previousLineMs_{0}; // 0 until a line has carried a time difference

    // Serialises enable() and setFilePath(), so that a log is left alone while its writer finishes.
    std::mutex controlMutex_;

    std::mutex mutex_; // guards the two below; taken after controlMutex_, before the writer's locks
    std::filesystem::path logPath_;
    std::unique_ptr<CDbgTraceThread> writer_;
};

// The one trace object of the library. It starts disabled, with the debugger output.
CDebugTrace& moduleTrace();

} // namespace KHFramework::Debug
