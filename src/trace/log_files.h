// A log and the files that go with it. For trace.log these are the rotated parts trace.001.log (the
// newest) to trace.400.log, their archives trace.001.log.zip and so on, trace.err and trace.cerr.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace KHFramework::Debug {

inline constexpr int kMaxParts = 400;
inline constexpr std::uintmax_t kBytesPerMiB = 1024 * 1024;

class LogFiles {
public:
    LogFiles() = default;
    explicit LogFiles(std::filesystem::path log) : log_(std::move(log)) {}

    const std::filesystem::path& log() const { return log_; }
    std::filesystem::path part(int number) const;
    std::filesystem::path archive(int number) const;
    std::filesystem::path openErrors() const;
    std::filesystem::path compressionErrors() const;

    bool hasPart(int number) const;

    // Removes the parts and archives from 1 to the count, as far as they can be removed.
    void removeParts(int count) const;

    // Makes the log part 1 and begins a new log; after a failure the log is untouched. The parts up to
    // the count move up by one number, and further ones only where they are in the way.
    std::error_code rotate(int count) const;
    // Empties the log, which then begins with the text.
    void startAnew(std::string_view text) const;

private:
    void removePart(int number) const;
    void shiftParts(int count) const;

    std::filesystem::path log_;
};

// Appends the local date and time and then the text, if the file can be opened.
void appendDatedReport(const std::filesystem::path& file, std::string_view text);

} // namespace KHFramework::Debug
