// One datagram of the control protocol, taken as every kind of acknowledge and as an event packet.
#include <algorithm>

#include "info_query.h"
#include "producer/events/device_event.h"
#include "transport/gvcp/acknowledges.h"

namespace kelcam2::fuzz {
namespace {

// Any bytes make an answer object, and status() tells whether they were accepted. The checks then
// tie each getter to that verdict: an accepted answer matches its own MAC, while a refused one
// matches nothing, gives zero addresses and empty texts, yet still returns some MAC text.
void readDiscovery(Bytes datagram) {
    const EvisionDiscoveryAcknowledge answer(datagram);
    const bool valid = answer.status() == EV_OK;
    require(answer.isSameMac(answer) == valid && !answer.getMac().empty(),
            "a camera cannot be told by its MAC");
    require(valid || (answer.getCurrentIp() | answer.getSubnetMask() | answer.getGateway()) == 0,
            "a refused answer gives an address");
    for (const std::string& text :
         {answer.getManufacturerName(), answer.getModelName(), answer.getManufacturerInfo(),
          answer.getSerialNumber(), answer.getUserDefinedName()}) {
        require(text.find('\0') == std::string::npos && (valid || text.empty()), "a text goes past its end");
    }
}

void readMemory(Bytes datagram) {
    constexpr std::size_t kDataOffset = kGvcpHeaderSize + kGvcpWordSize;
    const EvisionReadmemAcknowledge answer(datagram);
    // A datagram too short for the address word must not be read there; it counts as carrying
    // nothing.
    const bool hasAddress = datagram.size() >= kDataOffset;
    const std::uint32_t address = hasAddress ? readBig<std::uint32_t>(datagram, kGvcpHeaderSize) : 0;
    const Bytes carried = hasAddress ? datagram.subspan(kDataOffset) : Bytes{};
    // One word, all that is carried, and one byte more. With 12 bytes carried, an accepted answer
    // must serve 4 and 12 but refuse 13.
    for (const std::size_t size : {kGvcpWordSize, carried.size(), carried.size() + 1}) {
        std::vector<std::uint8_t> data(size);
        const bool read = answer.getData(address, data) == EV_OK;
        require(read == (answer.status() == EV_OK && size <= carried.size()),
                "memory is read from a wrong answer");
        // A failed read is let through first, since first(size) needs size to be within the
        // carried bytes.
        require(!read || std::ranges::equal(data, carried.first(size)), "memory is read wrongly");
        // At the highest address the sum wraps to 0, which is still another address.
        require(answer.getData(address + 1, data) != EV_OK, "memory is read from another address");
    }
}

void readAcknowledges(Bytes datagram) {
    readDiscovery(datagram);
    readMemory(datagram);

    const EvisionReadregAcknowledge read(datagram);
    std::uint32_t value = 0;
    require(read.getValue(value) != EV_OK || read.status() == EV_OK, "a refused answer gives a value");

    const EvisionStatus statuses[] = {read.status(),
                                      EvisionReadmemAcknowledge(datagram).status(),
                                      EvisionWriteregAcknowledge(datagram).status(),
                                      EvisionWritememAcknowledge(datagram).status(),
                                      EvisionForceIPAcknowledge(datagram).status(),
                                      EvisionDiscoveryAcknowledge(datagram).status()};
    // The same bytes are read as six kinds of acknowledge, and at most one may accept them. When
    // timeToCompletion finds a time in them, none may, because the command is not done yet.
    require(std::ranges::count(statuses, EV_OK) <= (timeToCompletion(datagram) ? 0 : 1),
            "an answer confirms a command that it is not for");
}

void queryEventData(const CEvent& event, Bytes data) {
    // The loop goes one past EVENT_DATA_NUMID, so that a command beyond the list is asked as well.
    for (EVENT_DATA_INFO_CMD command = EVENT_DATA_ID; command <= EVENT_DATA_NUMID + 1; ++command) {
        queryInfo([&](const InfoReply& reply) { return event.getDataInfo(data, command, reply); });
    }
}

void readEvents(Bytes datagram) {
    const auto header = GvcpHeader::parseCommand(datagram);
    require(!header || kGvcpHeaderSize + header->length == datagram.size(), "a cut message passes the check");

    // Also what the check refuses: the event promises to take any datagram, and any data to explain.
    CEventDevEvent event;
    event.fire(datagram);
    queryEventData(event, datagram);
    // One datagram may queue several events or none. Each getData has to take its entry out, or
    // the loop would not end.
    while (event.getQueueSize() != 0) {
        std::vector<std::uint8_t> room(datagram.size());
        // Goes in as the room and comes back as the entry's size. The room is the datagram's own
        // size, so no entry may be longer than the message it came from.
        std::size_t size = room.size();
        require(event.getData(room.data(), &size, 0) == GC_ERR_SUCCESS, "a queued event is not handed out");
        // A copy of exactly the entry's size lets the sanitizer see a read past its end, which the
        // larger room would hide.
        const std::vector<std::uint8_t> entry(room.data(), room.data() + size);
        // The size is tested first, since taking the header from a shorter entry would be out of
        // bounds.
        require(size > kGvcpHeaderSize &&
                    std::ranges::equal(Bytes(entry).first(kGvcpHeaderSize), datagram.first(kGvcpHeaderSize)),
                "an event lacks its message's header");
        queryEventData(event, entry);
    }
}

} // namespace
} // namespace kelcam2::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelcam2::fuzz::readAcknowledges({data, size});
    kelcam2::fuzz::readEvents({data, size});
    return 0;
}
