#include "trace/compress_thread.h"

#include <array>

#include "platform/clock.h"
#include "platform/lifetime.h"
#include "platform/module_path.h"
#include "trace/zip_writer.h"

namespace KHFramework::Debug {
namespace {

namespace platform = kelcam2::platform;

// The part number changes with every rotation, so the name in the archive carries the time instead.
std::u8string entryName(std::filesystem::path logName, const std::tm& time) {
    std::array<char, sizeof "_YYYYmmdd_HHMMSS.log"> suffix{};
    logName.concat(suffix.data(),
                   suffix.data() + std::strftime(suffix.data(), suffix.size(), "_%Y%m%d_%H%M%S.log", &time));
    return logName.u8string();
}

} // namespace

void CDbgTraceCompressThread::pack(const LogFiles& files) {
    files_ = files;
    start();
}

void CDbgTraceCompressThread::run() {
    for (int number = 1; number <= kMaxParts; ++number) {
        // The stop request is looked at last, so that the part of the latest rotation is always packed.
        if ((files_.hasPart(number) && !packPart(number)) || stopRequested()) {
            return;
        }
    }
}

bool CDbgTraceCompressThread::packPart(int number) const {
    const std::tm now = platform::localTime().calendar;
    const ZipEntry entry{files_.part(number), entryName(files_.log().stem(), now), now};
    const std::filesystem::path archive = files_.archive(number);
    const ZipResult result = writeZip(archive, entry, platform::isUnloading);

    std::error_code ignored;
    if (result == ZipResult::Complete) {
        std::filesystem::remove(entry.source, ignored);
    } else if (result == ZipResult::Cancelled) {
        std::filesystem::remove(archive, ignored);
    } else {
        std::string report = "fopen() failed for file: " + platform::pathToText(archive);
        if (result != ZipResult::CreateFailed) {
            report += std::string(" ZipAdd with error: ") + nameOf(result);
        }
        appendDatedReport(files_.compressionErrors(), report + "\n\n");
    }
    return result == ZipResult::Complete;
}

} // namespace KHFramework::Debug
