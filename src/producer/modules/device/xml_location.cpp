#include "producer/modules/device/xml_location.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "trace/trace.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

// Most URLs end within the first read. A longer one may end where the camera's memory does, so the rest is
// read word by word.
constexpr std::size_t kFirstUrlRead = 64;

// Empty when a read fails.
std::string readString(EvisionDevice& client, std::uint32_t address) {
    std::array<std::uint8_t, bootstrap::kUrlSize> text{};
    for (std::size_t length = 0; length < text.size();) {
        const auto piece = MutableBytes(text).subspan(length, length == 0 ? kFirstUrlRead : kGvcpWordSize);
        if (client.readMem(address + static_cast<std::uint32_t>(length), piece) != EV_OK) {
            return {};
        }
        if (std::ranges::count(piece, 0) > 0) {
            break;
        }
        length += piece.size();
    }
    text.back() = 0;
    return {text.begin(), std::ranges::find(text, 0)};
}

// The manifest's words are made of fields of six bits, the first at the top.
std::int32_t manifestField(std::uint32_t word, unsigned index) {
    constexpr unsigned kWordBits = 32;
    constexpr unsigned kFieldBits = 6;
    return static_cast<std::int32_t>(word << (index * kFieldBits) >> (kWordBits - kFieldBits));
}

DescriptionVersions parseVersions(std::uint32_t word) {
    return {.schemaMajor = manifestField(word, 3),
            .schemaMinor = manifestField(word, 4),
            .fileMajor = manifestField(word, 0),
            .fileMinor = manifestField(word, 1),
            .fileSubminor = manifestField(word, 2)};
}

void appendManifest(EvisionDevice& client, std::vector<PortUrlRecord>& records) {
    // A header that cannot be read counts no entries.
    std::uint32_t header = 0;
    (void)client.readReg(bootstrap::kManifestHeader, header);
    const auto count = static_cast<std::uint32_t>(manifestField(header, 0));
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        const std::uint32_t offset = entry * bootstrap::kManifestEntrySize;
        std::uint32_t versions = 0;
        std::uint32_t urlAddress = 0;
        if (client.readReg(bootstrap::kManifestVersions + offset, versions) == EV_OK &&
            client.readReg(bootstrap::kManifestUrlAddress + offset, urlAddress) == EV_OK) {
            records.push_back({readString(client, urlAddress), parseVersions(versions)});
        }
    }
}

} // namespace

std::vector<PortUrlRecord> findXmlLocations(EvisionDevice& client) {
    std::vector<PortUrlRecord> records;
    if (std::error_code ignored; std::filesystem::is_regular_file("GigE.xml", ignored)) {
        traceInfo("CRemoteDevice; updateXMLLocation: GigE.xml found");
        records.push_back({"File:GigE.xml", std::nullopt});
    }
    if (client.getCapabilities().hasGvcp(bootstrap::kHasManifestTable)) {
        appendManifest(client, records);
    } else {
        for (const std::uint32_t address : {bootstrap::kFirstUrl, bootstrap::kSecondUrl}) {
            records.push_back({readString(client, address), std::nullopt});
        }
    }
    std::erase_if(records, [](const PortUrlRecord& record) { return record.url.empty(); });
    return records;
}

} // namespace kelcam2
