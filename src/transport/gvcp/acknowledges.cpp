#include "transport/gvcp/acknowledges.h"

#include <algorithm>

#include "transport/address_text.h"

namespace kelcam2 {
namespace {

constexpr std::size_t kShortestDiscoveryAcknowledge = 212;
constexpr std::size_t kWriteAcknowledgeSize = 12;
constexpr std::size_t kPendingAcknowledgeSize = 12;
constexpr std::size_t kPaddedPendingAcknowledgeSize = 16;
constexpr std::size_t kTimeToCompletionOffset = 10;

// The fields of a discovery acknowledge, counted from the start of the datagram.
constexpr std::size_t kMacOffset = 18;
constexpr std::size_t kCurrentIpOffset = 44;
constexpr std::size_t kSubnetMaskOffset = 60;
constexpr std::size_t kGatewayOffset = 76;

struct TextField {
    std::size_t offset;
    std::size_t width;
};

constexpr TextField kManufacturerName{80, 32};
constexpr TextField kModelName{112, 32};
constexpr TextField kManufacturerInfo{176, 48};
constexpr TextField kSerialNumber{224, 16};
constexpr TextField kUserDefinedName{240, 16};

// A text that fills its field has no terminator.
std::string readText(Bytes datagram, TextField field) {
    const Bytes text = datagram.subspan(field.offset, field.width);
    return {text.begin(), std::ranges::find(text, 0)};
}

// Cameras report success as 0x0000 or as 0x8000.
EvisionStatus statusOf(const GvcpHeader& header) {
    return header.status == 0 ? EV_OK : static_cast<EvisionStatus>(header.status);
}

// A camera's refusal counts even when the rest of its header is wrong.
EvisionStatus check(Bytes datagram, GvcpOpcode command) {
    const auto header = GvcpHeader::parse(datagram);
    if (!header) {
        return EV_ERR_INVALID_ANSWER;
    }
    if (statusOf(*header) != EV_OK) {
        return statusOf(*header);
    }
    if (timeToCompletion(datagram)) {
        return EV_PENDING_ACK;
    }
    const bool valid =
        header->opcode == answerTo(command) && kGvcpHeaderSize + header->length == datagram.size();
    return valid ? EV_OK : EV_ERR_INVALID_ANSWER;
}

EvisionStatus checkRead(Bytes datagram, GvcpOpcode command, std::size_t leastWords) {
    const EvisionStatus status = check(datagram, command);
    const bool holdsWords = datagram.size() % kGvcpWordSize == 0 &&
                            datagram.size() >= kGvcpHeaderSize + leastWords * kGvcpWordSize;
    return status == EV_OK && !holdsWords ? EV_ERR_INVALID_ANSWER : status;
}

EvisionStatus checkWrite(Bytes datagram, GvcpOpcode command) {
    const bool sizeFits = datagram.size() == kWriteAcknowledgeSize ||
                          (datagram.size() == kPaddedPendingAcknowledgeSize && timeToCompletion(datagram));
    return sizeFits ? check(datagram, command) : EV_ERR_INVALID_ANSWER;
}

EvisionStatus checkDiscovery(Bytes datagram) {
    const auto header = GvcpHeader::parse(datagram);
    if (!header || datagram.size() < kShortestDiscoveryAcknowledge ||
        header->opcode != answerTo(GvcpOpcode::Discovery)) {
        return EV_ERR_INVALID_ANSWER;
    }
    return statusOf(*header);
}

Bytes payloadOf(Bytes datagram, EvisionStatus status) {
    return status == EV_OK ? datagram.subspan(kGvcpHeaderSize) : Bytes{};
}

} // namespace

EvisionDiscoveryAcknowledge::EvisionDiscoveryAcknowledge(Bytes datagram)
    : EvisionAcknowledge(checkDiscovery(datagram)) {
    if (status() == EV_OK) {
        std::copy_n(datagram.begin(), std::min(datagram.size(), datagram_.size()), datagram_.begin());
    }
}

MacAddress EvisionDiscoveryAcknowledge::getMacAddress() const {
    MacAddress mac{};
    std::copy_n(datagram_.begin() + kMacOffset, mac.size(), mac.begin());
    return mac;
}

std::string EvisionDiscoveryAcknowledge::getMac() const {
    return formatMac(getMacAddress());
}

Ipv4 EvisionDiscoveryAcknowledge::getCurrentIp() const {
    return readBig<std::uint32_t>(datagram_, kCurrentIpOffset);
}

Ipv4 EvisionDiscoveryAcknowledge::getSubnetMask() const {
    return readBig<std::uint32_t>(datagram_, kSubnetMaskOffset);
}

Ipv4 EvisionDiscoveryAcknowledge::getGateway() const {
    return readBig<std::uint32_t>(datagram_, kGatewayOffset);
}

std::string EvisionDiscoveryAcknowledge::getManufacturerName() const {
    return readText(datagram_, kManufacturerName);
}

std::string EvisionDiscoveryAcknowledge::getModelName() const {
    return readText(datagram_, kModelName);
}

std::string EvisionDiscoveryAcknowledge::getManufacturerInfo() const {
    return readText(datagram_, kManufacturerInfo);
}

std::string EvisionDiscoveryAcknowledge::getSerialNumber() const {
    return readText(datagram_, kSerialNumber);
}

std::string EvisionDiscoveryAcknowledge::getUserDefinedName() const {
    return readText(datagram_, kUserDefinedName);
}

bool EvisionDiscoveryAcknowledge::isSameMac(const EvisionDiscoveryAcknowledge& other) const {
    return status() == EV_OK && other.status() == EV_OK && getMacAddress() == other.getMacAddress();
}

EvisionForceIPAcknowledge::EvisionForceIPAcknowledge(Bytes datagram)
    : EvisionAcknowledge(check(datagram, GvcpOpcode::ForceIp)) {}

EvisionReadregAcknowledge::EvisionReadregAcknowledge(Bytes datagram)
    : EvisionAcknowledge(checkRead(datagram, GvcpOpcode::ReadReg, 0)),
      values_(payloadOf(datagram, status())) {}

EvisionStatus EvisionReadregAcknowledge::getValue(std::uint32_t& value) const {
    if (values_.empty()) {
        return EV_ERR_INVALID_ARGUMENT;
    }
    value = readBig<std::uint32_t>(values_, 0);
    return EV_OK;
}

EvisionWriteregAcknowledge::EvisionWriteregAcknowledge(Bytes datagram)
    : EvisionAcknowledge(checkWrite(datagram, GvcpOpcode::WriteReg)) {}

EvisionReadmemAcknowledge::EvisionReadmemAcknowledge(Bytes datagram)
    : EvisionAcknowledge(checkRead(datagram, GvcpOpcode::ReadMem, 1)),
      payload_(payloadOf(datagram, status())) {}

EvisionStatus EvisionReadmemAcknowledge::getData(std::uint32_t address, MutableBytes data) const {
    if (payload_.size() < kGvcpWordSize + data.size() || readBig<std::uint32_t>(payload_, 0) != address) {
        return EV_ERR_INVALID_ANSWER;
    }
    std::copy_n(payload_.begin() + kGvcpWordSize, data.size(), data.begin());
    return EV_OK;
}

EvisionWritememAcknowledge::EvisionWritememAcknowledge(Bytes datagram)
    : EvisionAcknowledge(checkWrite(datagram, GvcpOpcode::WriteMem)) {}

std::optional<std::chrono::milliseconds> timeToCompletion(Bytes datagram) {
    const auto header = GvcpHeader::parse(datagram);
    if (!header || header->opcode != GvcpOpcode::PendingAck || datagram.size() < kPendingAcknowledgeSize) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(readBig<std::uint16_t>(datagram, kTimeToCompletionOffset));
}

} // namespace kelcam2
