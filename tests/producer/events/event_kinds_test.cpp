/*
 * Checks how the event classes queue what is fired, hand it out and answer questions about it, by
 * comparing whole answers byte for byte. A test fires entries, takes them out again with drain(),
 * and puts an entry's bytes through dataInfo() to see how the event reads them back. ask() turns
 * each query into an Answer, while value(), text() and refusal() build the expected ones, so that
 * plain equality decides. Entries are read with a time-out of zero, so an empty queue ends a read
 * at once.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "producer/events/device_event.h"
#include "producer/events/error_event.h"
#include "producer/events/feature_events.h"
#include "producer/events/new_buffer_event.h"
#include "producer/events/pnp_event.h"

namespace kelcam2 {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// A code, and with success the type and the bytes of the value.
using Answer = std::tuple<GC_ERROR, INFO_DATATYPE, std::string>;

template <class T>
std::string raw(const T& value) {
    // This works only while bytesOf() gives a view of the value itself, since the two iterators
    // come from two calls. The length follows the argument's type: raw(1) has four bytes,
    // raw(std::uint64_t{1}) has eight.
    return {bytesOf(value).begin(), bytesOf(value).end()};
}

Answer value(INFO_DATATYPE type, const std::string& bytes) {
    return {GC_ERR_SUCCESS, type, bytes};
}

// The terminator counts towards the size, so text("lost") expects five bytes.
Answer text(const std::string& characters) {
    return value(INFO_DATATYPE_STRING, characters + '\0');
}

// Matches what ask() makes of a failed call, whatever that call left in the type and the buffer.
Answer refusal(GC_ERROR code) {
    return {code, INFO_DATATYPE_UNKNOWN, ""};
}

struct StandInSource final : ErrorSource {
    bool refusesErrorFlush() const override { return refuses; }

    // The event refers to its source, so a change made here after the event's construction still
    // decides its next flush.
    bool refuses = false;
};

template <class Query>
Answer ask(Query query) {
    INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
    // The filler makes a byte that is counted in the size but was not written show up as a
    // question mark.
    std::string bytes(1024, '?');
    size_t size = bytes.size();
    const GC_ERROR result = query(InfoReply{&type, bytes.data(), &size});
    return result == GC_ERR_SUCCESS ? value(type, bytes.substr(0, size)) : refusal(result);
}

Answer info(const CEvent& event, EVENT_INFO_CMD command) {
    return ask([&](const InfoReply& reply) { return event.getInfo(command, reply); });
}

// The answers to EVENT_DATA_ID, EVENT_DATA_VALUE and EVENT_DATA_NUMID.
std::vector<Answer> dataInfo(const CEvent& event, const std::string& data) {
    // Without the string's NUL behind it, a read past the end shows under the address sanitizer.
    const std::vector<std::uint8_t> exact(data.begin(), data.end());
    std::vector<Answer> answers;
    for (const EVENT_DATA_INFO_CMD command : {EVENT_DATA_ID, EVENT_DATA_VALUE, EVENT_DATA_NUMID}) {
        answers.push_back(
            ask([&](const InfoReply& reply) { return event.getDataInfo(exact, command, reply); }));
    }
    return answers;
}

// Each() also accepts an empty list, but dataInfo() gives one answer for each of its three
// commands.
const auto kAllRefused = testing::Each(refusal(GC_ERR_INVALID_PARAMETER));

// Takes entries until the first call that does not succeed, so an error ends the list just as an
// empty queue does.
std::vector<std::string> drain(CEvent& event) {
    std::vector<std::string> entries;
    std::string data(1024, '?');
    // The size goes in as the room and comes out as the entry's length, so it is set anew before
    // each call. Otherwise a short entry would leave too little room for a longer one behind it.
    for (size_t size = data.size(); event.getData(data.data(), &size, 0) == GC_ERR_SUCCESS;
         size = data.size()) {
        entries.push_back(data.substr(0, size));
    }
    return entries;
}

TEST(EventKinds, TellTheirTypeAndSizes) {
    const auto expectKind = [](const CEvent& event, EVENT_TYPE type, size_t sizeMax, size_t infoSizeMax,
                               GC_ERROR unknownDataInfo = GC_ERR_INVALID_PARAMETER) {
        SCOPED_TRACE(type);
        EXPECT_EQ(info(event, EVENT_EVENT_TYPE), value(INFO_DATATYPE_INT32, raw(type)));
        EXPECT_EQ(info(event, EVENT_SIZE_MAX), value(INFO_DATATYPE_SIZET, raw(sizeMax)));
        EXPECT_EQ(info(event, EVENT_INFO_DATA_SIZE_MAX), value(INFO_DATATYPE_SIZET, raw(infoSizeMax)));
        EXPECT_EQ(info(event, EVENT_INFO_CUSTOM_ID), refusal(GC_ERR_INVALID_PARAMETER));
        // Sixteen bytes make a complete entry of the new-buffer event, so its code here comes from
        // the unknown command and not from data that is too short.
        EXPECT_EQ(event.getDataInfo(textBytes("sixteen bytes ok"), EVENT_DATA_CUSTOM_ID, {}),
                  unknownDataInfo);
    };
    // The temporary source lives until the end of this statement, and so as long as the event that
    // refers to it. The size is four bytes of code and 1024 of text.
    expectKind(CErrorEvent(StandInSource()), EVENT_ERROR, 1028, 1024);
    expectKind(CNewBufferEvent(), EVENT_NEW_BUFFER, 16, 8, GC_ERR_NOT_IMPLEMENTED);
    expectKind(CEventFeatureInvalidate(), EVENT_FEATURE_INVALIDATE, 576, 576);
    expectKind(CEventFeatureChange(), EVENT_FEATURE_CHANGE, 4, 4);
    expectKind(CEventDevEvent(), EVENT_REMOTE_DEVICE, 576, 576);
    expectKind(CEventPnpEvent(), 1000, 532, 532);
}

TEST(ErrorEvent, RefusesAFlushWhileItsSourceKeepsItsErrors) {
    StandInSource source;
    CErrorEvent event(source);
    EXPECT_EQ(event.flush(), GC_ERR_SUCCESS);
    source.refuses = true;
    EXPECT_EQ(event.flush(), GC_ERR_NOT_IMPLEMENTED);
}

TEST(ErrorEvent, ReadsBackCodeAndText) {
    const StandInSource source;
    const CErrorEvent event(source);
    // The number is the code widened with its sign to 64 bits, and then given out as unsigned.
    // Three bytes, as below, cannot hold the code.
    EXPECT_THAT(dataInfo(event, raw(-1010) + "lost"),
                ElementsAre(value(INFO_DATATYPE_INT32, raw(-1010)), text("lost"),
                            value(INFO_DATATYPE_UINT64, raw(std::int64_t{-1010}))));
    EXPECT_THAT(dataInfo(event, "abc"), kAllRefused);
}

TEST(NewBufferEvent, LeavesTheBufferQueuedForADestinationThatIsTooSmall) {
    struct Buffer final : DeliveredBuffer {
        BUFFER_HANDLE bufferHandle() override { return this; }
        void* getUserPtr() const override { return userPointer; }
        void setAnnouncedOnly() override { ++handedOver; }

        int handedOver = 0;
        // Points at a member behind the start of the object, so it differs from the handle, and an
        // entry with its two pointers swapped would be noticed.
        void* userPointer = &handedOver;
    } buffer;
    CNewBufferEvent event;
    for (int count = 0; count < 3; ++count) {
        event.fire(buffer);
    }
    EXPECT_EQ(info(event, EVENT_NUM_IN_QUEUE), value(INFO_DATATYPE_SIZET, raw(size_t{3})));

    void* half = nullptr;
    size_t size = sizeof half;
    // Eight bytes hold only one of the entry's two pointers. The refusal must come before the
    // entry leaves the queue and before the buffer is marked as handed over.
    EXPECT_EQ(event.getData(&half, &size, 0), GC_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(info(event, EVENT_NUM_IN_QUEUE), value(INFO_DATATYPE_SIZET, raw(size_t{3})));
    EXPECT_EQ(buffer.handedOver, 0);
    // Without a destination the oldest entry is dropped. Its buffer still counts as handed over,
    // which makes three below, but EVENT_NUM_FIRED counts only the two entries that drain()
    // receives.
    EXPECT_EQ(event.getData(nullptr, &size, 0), GC_ERR_SUCCESS);
    const std::string handle = raw(buffer.bufferHandle());
    const std::string user = raw(buffer.userPointer);
    EXPECT_THAT(drain(event), ElementsAre(handle + user, handle + user));
    EXPECT_EQ(buffer.handedOver, 3);
    EXPECT_EQ(info(event, EVENT_NUM_FIRED), value(INFO_DATATYPE_UINT64, raw(std::uint64_t{2})));

    EXPECT_THAT(dataInfo(event, handle + user),
                ElementsAre(value(INFO_DATATYPE_PTR, handle), value(INFO_DATATYPE_PTR, user),
                            value(INFO_DATATYPE_UINT64, handle)));
    EXPECT_THAT(dataInfo(event, handle), kAllRefused);
}

TEST(FeatureEvents, CarryANameOrTheLockState) {
    const Answer noNumber = refusal(GC_ERR_NOT_AVAILABLE);
    CEventFeatureInvalidate invalidate;
    invalidate.fire("Flushed");
    EXPECT_EQ(invalidate.flush(), GC_ERR_SUCCESS);
    invalidate.fire("Gain");
    invalidate.fire(std::string(600, 'x'));
    // The flushed name is gone, and the long one is cut to the event's largest size of 576 bytes.
    EXPECT_THAT(drain(invalidate), ElementsAre("Gain", std::string(576, 'x')));
    // The value is the first four bytes read as a little-endian number: 47 61 69 6E in hexadecimal
    // gives 0x6E696147, which is 1852399943.
    EXPECT_THAT(dataInfo(invalidate, "Gain"), ElementsAre(text("Gain"), text("1852399943"), noNumber));
    // The name ends at the NUL, while the value is refused because three bytes do not fill a
    // number. The suffix s keeps the characters behind the NUL.
    EXPECT_THAT(dataInfo(invalidate, "X\0Y"s),
                ElementsAre(text("X"), refusal(GC_ERR_INVALID_PARAMETER), noNumber));

    CEventFeatureChange change;
    change.fire(1);
    change.fire(0);
    EXPECT_THAT(drain(change), ElementsAre(raw(1), raw(0)));
    EXPECT_THAT(dataInfo(change, raw(1)), ElementsAre(text("TLParamsLocked"), text("1"), noNumber));
}

TEST(DeviceEvent, MakesAnEntryOfEveryWholeRecord) {
    CEventDevEvent event;
    std::string message;
    // Every byte holds its own index, except the two set below, so a record cut at a wrong offset
    // differs. The message stays as it was last sent, and record() and the later checks read it
    // from there.
    const auto entriesOf = [&](char flags, char command, std::size_t size) {
        message.resize(size);
        std::iota(message.begin(), message.end(), '\0');
        message[1] = flags;
        message[3] = command;
        event.fire(textBytes(message));
        return drain(event);
    };
    // Each entry repeats the eight bytes of the header in front of its own record.
    const auto record = [&](std::size_t offset, std::size_t size) {
        return message.substr(0, 8) + message.substr(offset, size);
    };
    // The 15 bytes left over are one short of a third record and are dropped.
    auto entries = entriesOf(0, '\xC0', 8 + 2 * 16 + 15);
    EXPECT_THAT(entries, ElementsAre(record(8, 16), record(24, 16)));
    // With this flag a record takes 24 bytes instead of 16, so the 23 bytes further down yield
    // nothing.
    entries = entriesOf(0x10, '\xC0', 8 + 2 * 24);
    EXPECT_THAT(entries, ElementsAre(record(8, 24), record(32, 24)));
    EXPECT_THAT(entriesOf(0x10, '\xC0', 8 + 23), IsEmpty());
    EXPECT_THAT(entriesOf(0, '\xC2', 23), IsEmpty());
    EXPECT_THAT(entriesOf(0, '\x80', 40), IsEmpty());
    // This command makes one entry of the whole message, whatever its length from the first full
    // record on.
    entries = entriesOf(0, '\xC2', 45);
    EXPECT_THAT(entries, ElementsAre(message));

    // The identifier is bytes 10 and 11, high byte first. They hold 0x0A and 0x0B, and the text
    // drops the leading zero. Eleven bytes end in the middle of it.
    EXPECT_THAT(dataInfo(event, message),
                ElementsAre(text("A0B"), value(INFO_DATATYPE_PTR, message.substr(8)),
                            value(INFO_DATATYPE_UINT64, raw(std::uint64_t{0x0A0B}))));
    EXPECT_THAT(dataInfo(event, message.substr(0, 11)), kAllRefused);
}

TEST(PnpEvent, PadsOrCutsTheTextsOfItsRecord) {
    const auto padded = [](std::string field, std::size_t size) {
        field.resize(size);
        return field;
    };
    CEventPnpEvent event;
    event.fire("camera", std::string(300, 's'), KELCAM2_PNP_ADDED);
    // The fields are 16, 4, 256 and 256 bytes, 532 together. The short name is filled up with
    // NULs, while the cut text fills its field and has no terminator.
    const std::string record = padded("1000", 16) + raw(1) + padded("camera", 256) + std::string(256, 's');
    EXPECT_THAT(drain(event), ElementsAre(record));
    EXPECT_THAT(dataInfo(event, record),
                ElementsAre(value(INFO_DATATYPE_PTR, "1000\0"s), value(INFO_DATATYPE_PTR, record),
                            refusal(GC_ERR_NOT_IMPLEMENTED)));
    // With no NUL in the data, the identifier ends where the data ends.
    EXPECT_EQ(dataInfo(event, "10").front(), value(INFO_DATATYPE_PTR, "10"));
}

} // namespace
} // namespace kelcam2
