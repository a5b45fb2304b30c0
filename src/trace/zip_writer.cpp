#include "trace/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/clock.h"

namespace KHFramework::Debug {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014B50;
constexpr std::uint32_t kDirectoryEndSignature = 0x06054B50;
constexpr std::uint16_t kFormatVersion = 20;
constexpr std::uint16_t kNameIsUtf8 = 0x0800;

// Sizes and offsets have 32 bits. This leaves room for the headers and for data that deflating enlarges.
constexpr std::uint64_t kLargestEntry = 0xFF000000;
constexpr uInt kChunkSize = 64 * 1024;

struct Totals {
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
};

// A record of the archive, built from little-endian fields.
class Record {
public:
    Record& u16(std::uint64_t value) {
        bytes_ += {static_cast<char>(value), static_cast<char>(value >> 8)};
        return *this;
    }
    Record& u32(std::uint64_t value) { return u16(value).u16(value >> 16); }
    Record& text(const std::u8string& value) {
        bytes_.append(value.begin(), value.end());
        return *this;
    }

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The fields that the local header and the directory entry share.
void describe(Record& record, const ZipEntry& entry, const Totals& totals) {
    constexpr int kFirstDosYear = 1980;
    const std::tm& time = entry.modified;
    const int year = std::max(time.tm_year + kelcam2::platform::kFirstCalendarYear - kFirstDosYear, 0);
    record.u16(kFormatVersion).u16(kNameIsUtf8).u16(Z_DEFLATED);
    record.u16(time.tm_hour << 11 | time.tm_min << 5 | time.tm_sec / 2);
    record.u16(year << 9 | (time.tm_mon + 1) << 5 | time.tm_mday);
    record.u32(totals.crc).u32(totals.packedSize).u32(totals.size);
    record.u16(entry.name.size()).u16(0); // no extra field
}

std::string localHeader(const ZipEntry& entry, const Totals& totals) {
    Record record;
    describe(record.u32(kLocalHeaderSignature), entry, totals);
    return record.text(entry.name).bytes();
}

std::string directory(const ZipEntry& entry, const Totals& totals, std::uint64_t offset) {
    Record record;
    describe(record.u32(kDirectoryEntrySignature).u16(kFormatVersion), entry, totals);
    record.u16(0).u16(0).u16(0).u32(0); // no comment, the first disk, no attributes of either kind
    record.u32(0).text(entry.name);     // the local header opens the archive
    const std::size_t size = record.bytes().size();

    record.u32(kDirectoryEndSignature).u16(0).u16(0); // all on the first disk
    record.u16(1).u16(1).u32(size).u32(offset);       // one entry there, and one in all
    return record.u16(0).bytes();                     // no comment
}

// A raw DEFLATE stream, without zlib's own header and checksum.
class Deflater {
public:
    Deflater() {
        constexpr int kMemoryLevel = 8;
        // A failure shows at the first deflate().
        deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, kMemoryLevel,
                     Z_DEFAULT_STRATEGY);
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool pack(Bytef* data, uInt size, bool isLast, std::ostream& output) {
        stream_.next_in = data;
        stream_.avail_in = size;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(packed_.data());
            stream_.avail_out = kChunkSize;
            if (deflate(&stream_, isLast ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
                return false;
            }
            output.write(packed_.data(), kChunkSize - stream_.avail_out);
        } while (stream_.avail_out == 0);
        return true;
    }

    std::uint64_t packedSize() const { return stream_.total_out; }

private:
    z_stream stream_{};
    std::vector<char> packed_ = std::vector<char>(kChunkSize);
};

ZipResult packData(std::istream& input, std::ostream& output, const std::function<bool()>& cancelled,
                   Totals& totals) {
    Deflater deflater;
    std::vector<Bytef> chunk(kChunkSize);
    while (!input.eof()) {
        if (cancelled()) {
            return ZipResult::Cancelled;
        }
        if (!input.read(reinterpret_cast<char*>(chunk.data()), kChunkSize) && !input.eof()) {
            return ZipResult::ReadFailed;
        }
        const auto size = static_cast<uInt>(input.gcount());
        totals.crc = static_cast<std::uint32_t>(crc32(totals.crc, chunk.data(), size));
        totals.size += size;
        if (totals.size > kLargestEntry) {
            return ZipResult::TooLarge;
        }
        if (!deflater.pack(chunk.data(), size, input.eof(), output)) {
            return ZipResult::DeflateFailed;
        }
        if (!output) {
            return ZipResult::WriteFailed;
        }
    }
    totals.packedSize = deflater.packedSize();
    return ZipResult::Complete;
}

} // namespace

const char* nameOf(ZipResult result) {
    switch (result) {
    case ZipResult::Complete:
        return "ZIP_COMPLETE";
    case ZipResult::Cancelled:
        return "ZIP_CANCELLED";
    case ZipResult::CreateFailed:
        return "ZIP_CREATE_FAILED";
    case ZipResult::ReadFailed:
        return "ZIP_READ_FAILED";
    case ZipResult::WriteFailed:
        return "ZIP_WRITE_FAILED";
    case ZipResult::DeflateFailed:
        return "ZIP_DEFLATE_FAILED";
    case ZipResult::TooLarge:
        return "ZIP_TOO_LARGE";
    }
    return "unkown";
}

ZipResult writeZip(const std::filesystem::path& archive, const ZipEntry& entry,
                   const std::function<bool()>& cancelled) {
    std::ofstream output(archive, std::ios::binary);
    if (!output) {
        return ZipResult::CreateFailed;
    }
    // The header is written again once the totals are known.
    Totals totals;
    const std::string placeholder = localHeader(entry, totals);
    output << placeholder;

    std::ifstream input(entry.source, std::ios::binary);
    if (const ZipResult result = packData(input, output, cancelled, totals); result != ZipResult::Complete) {
        return result;
    }
    output << directory(entry, totals, placeholder.size() + totals.packedSize);
    output.seekp(0) << localHeader(entry, totals);
    output.close();
    return output ? ZipResult::Complete : ZipResult::WriteFailed;
}

} // namespace KHFramework::Debug
