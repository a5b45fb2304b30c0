#include "trace/log_files.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/clock.h"
#include "platform/text.h"

namespace KHFramework::Debug {
namespace {

namespace fs = std::filesystem;
using kelcam2::formatString;

bool isTaken(const fs::path& name) {
    std::error_code ignored;
    return fs::exists(name, ignored);
}

// Whether a plain rename replaces its target depends on the system.
std::error_code moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (isTaken(to)) {
        return std::make_error_code(std::errc::file_exists);
    }
    std::error_code error;
    fs::rename(from, to, error);
    return error;
}

// The form of asctime(), which itself shares its buffer with the host.
std::string dateLine(const std::tm& time) {
    constexpr std::array kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return formatString("%s %s %2d %02d:%02d:%02d %d\n", kDays[time.tm_wday], kMonths[time.tm_mon],
                        time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                        time.tm_year + kelcam2::platform::kFirstCalendarYear);
}

} // namespace

fs::path LogFiles::part(int number) const {
    return fs::path(log_).replace_extension(formatString(".%03d", number)) += log_.extension();
}

fs::path LogFiles::archive(int number) const {
    return part(number) += ".zip";
}

fs::path LogFiles::openErrors() const {
    return fs::path(log_).replace_extension(".err");
}

fs::path LogFiles::compressionErrors() const {
    return fs::path(log_).replace_extension(".cerr");
}

bool LogFiles::hasPart(int number) const {
    std::error_code ignored;
    return fs::is_regular_file(part(number), ignored);
}

void LogFiles::removeParts(int count) const {
    for (int number = 1; number <= count; ++number) {
        removePart(number);
    }
}

void LogFiles::removePart(int number) const {
    std::error_code ignored;
    fs::remove(part(number), ignored);
    fs::remove(archive(number), ignored);
}

std::error_code LogFiles::rotate(int count) const {
    shiftParts(count);
    const std::error_code error = moveWithoutReplacing(log_, part(1));
    if (!error) {
        const std::ofstream created(log_, std::ios::app);
    }
    return error;
}

void LogFiles::startAnew(std::string_view text) const {
    std::ofstream(log_, std::ios::trunc) << text;
}

// A part that could not be packed moves like an archive, and is packed later under its new number.
void LogFiles::shiftParts(int count) const {
    int free = std::min(count + 1, kMaxParts);
    while (free < kMaxParts && (hasPart(free) || isTaken(archive(free)))) {
        ++free;
    }
    if (free == kMaxParts) {
        removePart(kMaxParts);
    }
    for (int number = free - 1; number >= 1; --number) {
        moveWithoutReplacing(archive(number), archive(number + 1));
        if (hasPart(number)) {
            moveWithoutReplacing(part(number), part(number + 1));
        }
    }
}

void appendDatedReport(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::app) << dateLine(kelcam2::platform::localTime().calendar) << text;
}

} // namespace KHFramework::Debug
