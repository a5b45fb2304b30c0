/*
 * Sends blocks of several payload types from a simulated camera into announced buffers, and checks
 * what the buffer's info commands, its chunk list and its port say about them. The tests start a
 * stream, wait for a block and compare the answers with a table, in which a failure stands as its
 * negative code. Where the camera's own images are too well formed, receiveChunkData() builds a
 * block from raw packets. A stream with a single buffer receives the next block only after that
 * buffer has been queued again.
 */
#include <map>

#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

using Data = std::vector<std::uint8_t>;
// A value, or the negative code of the failure.
using Answers = std::map<BUFFER_INFO_CMD, std::int64_t>;

constexpr std::int64_t kAbsent = GC_ERR_NOT_IMPLEMENTED;
constexpr std::size_t kBufferSize = 100'000;

// The first part is taken by value, so the caller's data stays as it was.
Data joined(Data first, const Data& second) {
    std::ranges::copy(second, std::back_inserter(first));
    return first;
}

class Buffer : public StreamTest {
protected:
    Grabber startWithOneBuffer(TestCamera& camera, std::size_t size = kBufferSize) {
        // No buffers are asked for here, so the one queued next is buffers[0], which the helpers
        // below read, and its size is the caller's choice.
        Grabber grabber = prepare(camera, 0);
        grabber.buffers = queueBuffers(grabber.stream, 1, size);
        start(grabber);
        return grabber;
    }

    std::int64_t answer(const Grabber& grabber, BUFFER_INFO_CMD command) const {
        INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
        // An answer of a smaller type fills only the first bytes, so the others have to be zero
        // already. On a little-endian machine the whole then reads as the right number.
        std::int64_t value = 0;
        size_t size = sizeof value;
        const GC_ERROR result =
            DSGetBufferInfo(grabber.stream, grabber.buffers[0], command, &type, &value, &size);
        // Error codes are negative, so they cannot be mistaken for the sizes, flags and ids
        // expected here.
        return result == GC_ERR_SUCCESS ? value : result;
    }

    void expectAnswers(const Grabber& grabber, const Answers& expected) const {
        for (const auto& [command, value] : expected) {
            EXPECT_EQ(answer(grabber, command), value) << "command " << command;
        }
    }

    // The count is a copy, so what the library writes back to it is lost. A caller that needs the
    // number has to make the call itself.
    GC_ERROR getChunks(const Grabber& grabber, SINGLE_CHUNK_DATA* chunks, size_t count) const {
        return DSGetBufferChunkData(grabber.stream, grabber.buffers[0], chunks, &count);
    }

    void expectChunksLastFirst(const Grabber& grabber, const std::vector<cam::Chunk>& expected) const {
        size_t count = 0;
        // Without an array the call only tells the number of chunks, and a block that has none
        // answers with an error instead of zero.
        ASSERT_EQ(DSGetBufferChunkData(grabber.stream, grabber.buffers[0], nullptr, &count),
                  expected.empty() ? GC_ERR_NO_DATA : GC_ERR_SUCCESS);
        ASSERT_EQ(count, expected.size());
        if (count == 0) {
            return;
        }
        // One entry more than needed, and none of them zero, so that it shows below what the call
        // does with the spare one.
        std::vector<SINGLE_CHUNK_DATA> chunks(count + 1, {9, 9, 9});
        EXPECT_EQ(getChunks(grabber, chunks.data(), count - 1), GC_ERR_BUFFER_TOO_SMALL);
        ASSERT_EQ(getChunks(grabber, chunks.data(), count + 1), GC_ERR_SUCCESS);
        for (std::size_t i = 0; i < count; ++i) {
            // The library walks from the end of the block to its start. Of three chunks, chunks[0]
            // is compared with expected[2] and chunks[2] with expected[0].
            const cam::Chunk& chunk = expected[count - 1 - i];
            EXPECT_THAT(chunks[i], testing::FieldsAre(chunk.id, chunk.offset, chunk.length));
        }
        // The nines of the spare entry have been replaced by zeros.
        EXPECT_THAT(chunks[count], testing::FieldsAre(0, 0, 0));
    }

    // Sends any bytes as a block of chunk data, and waits for them.
    void receiveChunkData(const Grabber& grabber, const Data& bytes) {
        ++blockId_;
        // Every packet starts with the same eight bytes, of which only the block id, the format
        // and the packet id vary. The leader is packet 0, the data packet 1 and the trailer packet
        // 2.
        const auto send = [&](std::uint8_t format, std::uint8_t packetId, const Data& body) {
            grabber.camera.sendRaw(joined({0, 0, 0, blockId_, format, 0, 0, packetId}, body));
        };
        // The buffer of the block before was delivered but not queued again, and this puts it back
        // for the new one.
        flush(grabber, ACQ_QUEUE_UNQUEUED_TO_INPUT);
        send(1, 0, {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1});
        send(3, 1, bytes);
        // The size goes into a single byte, so the data may have 255 bytes at most.
        send(2, 2, {0, 0, 0, 4, 0, 0, 0, static_cast<std::uint8_t>(bytes.size())});
        nextBuffer(grabber.event);
    }

private:
    // Raised before each use, so the first block has the id 1. Only one byte of the id is filled,
    // which allows 255 blocks before it returns to 0.
    std::uint8_t blockId_ = 0;
};

// A chunk with the ID 1, whose tag may lie about its length.
Data tagged(const Data& data, std::uint8_t length) {
    // The tag comes after its data: four bytes of id and four of length, the highest byte first.
    return joined(data, {0, 0, 0, 1, 0, 0, 0, length});
}

TEST_F(Buffer, EachPayloadTypeArrivesByteForByteWithItsInfoAndItsChunks) {
    using enum cam::ImageInformation;
    const Answers described{{BUFFER_INFO_WIDTH, 320},
                            {BUFFER_INFO_HEIGHT, 240},
                            {BUFFER_INFO_XOFFSET, 12},
                            {BUFFER_INFO_YOFFSET, 34},
                            {BUFFER_INFO_PIXELFORMAT, cam::kMono8}};
    // The fields from type on are the expected answers, each a value or kAbsent.
    struct Case {
        cam::Payload payload;
        cam::ImageInformation information;
        bool describesImage;
        std::int64_t type, imagePresent, imageOffset, padding, deliveredHeight, layoutId;
    };
    // Chunk data has no layout id on the wire; there it counts the layouts that the stream has seen.
    const Case cases[] = {
        {cam::Payload::Image, None, true, PAYLOAD_TYPE_IMAGE, 1, 0, 0, 240, kAbsent},
        {cam::Payload::Chunks, Leading, true, PAYLOAD_TYPE_IMAGE, 1, 264, kAbsent, kAbsent, 1},
        {cam::Payload::Chunks, Trailing, false, PAYLOAD_TYPE_IMAGE, 1, 0, kAbsent, kAbsent, 2},
        {cam::Payload::Chunks, None, false, PAYLOAD_TYPE_CHUNK_ONLY, kAbsent, kAbsent, kAbsent, kAbsent, 3},
        {cam::Payload::Chunks, None, false, PAYLOAD_TYPE_CHUNK_ONLY, kAbsent, kAbsent, kAbsent, kAbsent, 3},
        {cam::Payload::ExtendedChunks, None, true, PAYLOAD_TYPE_IMAGE, 1, 0, 0, 240, cam::kChunkLayoutId},
        {cam::Payload::ImageWithChunks, None, true, PAYLOAD_TYPE_IMAGE, 1, 0, 0, 240, cam::kChunkLayoutId},
    };
    TestCamera& camera = addCamera();
    const Grabber grabber = startWithOneBuffer(camera);
    // The order of the cases matters for the layout ids: the four blocks of plain chunk data get
    // 1, 2, 3 and 3, as the last repeats the layout before it.
    for (const Case& each : cases) {
        // The difference of the pointers is the index of the case, which a failure then shows.
        SCOPED_TRACE(&each - cases);
        camera.configureStream(
            {.payload = each.payload, .information = each.information, .offsetX = 12, .offsetY = 34});
        const std::uint64_t id = camera.sendImages(1);
        ASSERT_TRUE(holds(grabber, nextBuffer(grabber.event), id));

        for (const auto& [command, value] : described) {
            // A block that does not describe its image has to say so, and must not repeat the
            // values that an earlier case left in the same buffer.
            EXPECT_EQ(answer(grabber, command), each.describesImage ? value : kAbsent)
                << "command " << command;
        }
        const bool hasChunks = each.payload != cam::Payload::Image;
        const auto size = static_cast<std::int64_t>(camera.payloadSize());
        expectAnswers(grabber, {{BUFFER_INFO_PAYLOADTYPE, each.type},
                                {BUFFER_INFO_IMAGEPRESENT, each.imagePresent},
                                {BUFFER_INFO_IMAGEOFFSET, each.imageOffset},
                                {BUFFER_INFO_XPADDING, each.padding},
                                {BUFFER_INFO_DELIVERED_IMAGEHEIGHT, each.deliveredHeight},
                                {BUFFER_INFO_CHUNKLAYOUTID, each.layoutId},
                                {BUFFER_INFO_CONTAINS_CHUNKDATA, hasChunks},
                                {BUFFER_INFO_DELIVERED_CHUNKPAYLOADSIZE, hasChunks ? size : kAbsent},
                                {BUFFER_INFO_TIMESTAMP, cam::timestampOf(id)},
                                {BUFFER_INFO_NEW_DATA, 1}});
        expectChunksLastFirst(grabber, cam::chunksOf(camera.layout()));
        // The next case needs the only buffer back. After the last case this also sets up the
        // final check, that a queued buffer no longer tells of its old block.
        queue(grabber, grabber.buffers[0]);
    }
    expectAnswers(grabber, {{BUFFER_INFO_IS_QUEUED, 1},
                            {BUFFER_INFO_NEW_DATA, 0},
                            {BUFFER_INFO_TIMESTAMP, GC_ERR_NOT_AVAILABLE},
                            {BUFFER_INFO_PAYLOADTYPE, PAYLOAD_TYPE_UNKNOWN}});
}

// A consumer keeps a stream's chunk layout by its id, whichever buffer a block arrives in, and in buffers
// announced for a later acquisition too.
TEST_F(Buffer, AChunkLayoutIdNamesOneLayoutOnTheWholeStream) {
    using enum cam::ImageInformation;
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 0);
    queueBuffers(grabber.stream, 2, kBufferSize);
    // Each buffer is queued again only once the next one has arrived, so the two take turns.
    BUFFER_HANDLE held = nullptr;
    const auto receiveLayoutId = [&](cam::ImageInformation information) {
        camera.configureStream({.payload = cam::Payload::Chunks, .information = information});
        camera.sendImages(1);
        BUFFER_HANDLE buffer = nextBuffer(grabber.event);
        // The older buffer goes back only now that the new block has arrived, so that block could
        // not land in it.
        if (held != nullptr) {
            queue(grabber, std::exchange(held, nullptr));
        }
        held = buffer;
        return bufferInfo(grabber, buffer, BUFFER_INFO_CHUNKLAYOUTID);
    };
    std::vector<size_t> ids;
    start(grabber);
    // The number rises with each change of layout and is not looked up again: the return to the
    // leading form gives 3, not the 1 it had at first.
    for (const auto information : {Leading, Trailing, Trailing, Leading, Leading}) {
        ids.push_back(receiveLayoutId(information));
    }
    stop(grabber);
    // This empties the queues, so the next block can only arrive in the buffer announced below.
    // The held one is forgotten, or it would be queued again.
    flush(grabber, ACQ_QUEUE_ALL_DISCARD);
    held = nullptr;
    queueBuffers(grabber.stream, 1, kBufferSize);
    start(grabber);
    ids.push_back(receiveLayoutId(Trailing));
    // The last id is 4 because counting goes on through the stop, the restart and the new buffer.
    EXPECT_THAT(ids, testing::ElementsAre(1, 2, 2, 3, 3, 4));
}

TEST_F(Buffer, AnIncompleteBlockNeverShowsTheChunksOfAnEarlierOne) {
    TestCamera& camera = addCamera();
    camera.configureStream({.payload = cam::Payload::Chunks, .information = cam::ImageInformation::Leading});
    const Grabber grabber = startWithOneBuffer(camera);
    // First a complete block with chunks fills the only buffer, so its remains lie there when the
    // unfinished one begins.
    ASSERT_TRUE(receives(grabber, 1));
    sendUnfinishedImage(grabber);
    EXPECT_EQ(answer(grabber, BUFFER_INFO_IS_ACQUIRING), 1);
    // The block is still being received, and the kill makes the stream deliver it as incomplete.
    stop(grabber, ACQ_STOP_FLAGS_KILL);
    nextBuffer(grabber.event);

    EXPECT_EQ(getChunks(grabber, nullptr, 0), GC_ERR_NO_DATA);
    expectAnswers(grabber, {{BUFFER_INFO_IS_INCOMPLETE, 1},
                            {BUFFER_INFO_WIDTH, kAbsent},
                            {BUFFER_INFO_PAYLOADTYPE, PAYLOAD_TYPE_UNKNOWN}});
}

TEST_F(Buffer, AnImageWithoutItsLeaderHasNoSizeButZeroOffsetsAndPaddings) {
    TestCamera& camera = addCamera();
    // Otherwise the stream could ask for the missing leader and get it.
    camera.configureStream({.resend = cam::Resend::Ignore});
    const Grabber grabber = startWithOneBuffer(camera);
    camera.sendPartialImage({.without = {0}});
    // Only the trailer tells that the block is an image, so the block must not end before it.
    const std::uint64_t sent = camera.trailerPacketId();
    // Packet ids start at 0 and packet 0 is left out, so the count of received packets equals the
    // trailer's id: with a trailer of id 5, packets 1 to 5 arrive.
    ASSERT_TRUE(eventually([&] { return statistic(grabber, KELCAM2_DS_PACKET_RECEIVE_COMPLETE) == sent; }));
    stop(grabber, ACQ_STOP_FLAGS_KILL);
    nextBuffer(grabber.event);
    expectAnswers(grabber, {{BUFFER_INFO_IS_INCOMPLETE, 1},
                            {BUFFER_INFO_WIDTH, kAbsent},
                            {BUFFER_INFO_XOFFSET, 0},
                            {BUFFER_INFO_YPADDING, 0}});
}

TEST_F(Buffer, MalformedChunksAreReportedAndNothingIsReadBeyondAChunk) {
    // The buffer is smaller than the header of an image chunk, and the camera is another maker's.
    TestCamera& camera = addCamera({.mac = 0x020000'000001});
    const Grabber grabber = startWithOneBuffer(camera, 100);
    // A tag has eight bytes, so three bytes cannot hold one. The other blocks have twelve: a
    // length of 13 exceeds the whole block, while 5 fits into it but not into the four bytes
    // before the tag.
    const std::pair<Data, std::string> cases[] = {
        {{1, 2, 3}, "current buffer pointer minus chunk offset is smaller than start of buffer"},
        {tagged(Data(4), 0), "length of chunk block is 0"},
        {tagged(Data(4), 13), "length of chunk block is greater than block size"},
        {tagged(Data(4), 5), "current buffer pointer is smaller than start of buffer"},
    };
    for (const auto& [bytes, error] : cases) {
        receiveChunkData(grabber, bytes);
        // The two messages join the error differently: here it follows the code directly, in the
        // one below after a dash.
        EXPECT_TRUE(
            failed(getChunks(grabber, nullptr, 0), GC_ERR_PARSING_CHUNK_DATA, "failed with -1018" + error));
        EXPECT_TRUE(failed(infoResult(DSGetBufferInfo, grabber.stream, grabber.buffers[0], BUFFER_INFO_WIDTH),
                           GC_ERR_NOT_AVAILABLE, "Buffer iInfoCmd 10 failed with -1014 - " + error));
    }

    // A single byte of data with a correct tag parses. It is the fifth block, and its layout id of
    // 5 shows that the four malformed ones counted as well.
    receiveChunkData(grabber, tagged({0x4A}, 1));
    expectAnswers(grabber,
                  {{BUFFER_INFO_PAYLOADTYPE, PAYLOAD_TYPE_CHUNK_DATA}, {BUFFER_INFO_CHUNKLAYOUTID, 5}});

    // These eight bytes make the chunk count as an image, but it ends before any width or pixel
    // format, so both are absent instead of being read from beyond it.
    receiveChunkData(grabber, tagged({0x4A, 0x3A, 0x2A, 0x1A, 0x6A, 0x7A, 0x8A, 0x9A}, 8));
    expectAnswers(
        grabber,
        {{BUFFER_INFO_IMAGEPRESENT, 1}, {BUFFER_INFO_WIDTH, kAbsent}, {BUFFER_INFO_PIXELFORMAT, kAbsent}});
}

TEST_F(Buffer, OneOfFourGibibytesOrMoreKeepsTheLargestSizeThatFits) {
    // Only its first bytes are ever touched, so only those need exist.
    Data memory(kBufferSize);
    TestCamera& camera = addCamera();
    Grabber grabber = prepare(camera, 0);
    // The size is 4294967312 bytes. Cut to 32 bits it would become 16, but the buffer has to
    // report 4294967295.
    require(DSAnnounceBuffer(grabber.stream, memory.data(), (size_t{1} << 32) + 16, nullptr,
                             &grabber.buffers.emplace_back()),
            "DSAnnounceBuffer");
    EXPECT_EQ(answer(grabber, BUFFER_INFO_SIZE), 0xFFFFFFFF);
    queue(grabber, grabber.buffers[0]);
    start(grabber);
    EXPECT_TRUE(receives(grabber, 1));
    // The memory is a local of this test and is gone before the fixture cleans up, so the stream
    // must let go of it here.
    DSClose(grabber.stream);
}

TEST_F(Buffer, ItsPortShowsItsMemoryAndTheRangeOfItsFrameIds) {
    constexpr std::uint64_t kInfoAvailable = 0x50050000;
    constexpr std::uint64_t kFrameIdMax = 0x50060000;
    constexpr std::uint64_t kData = 0x5F000000;
    TestCamera& camera = addCamera();
    const Grabber grabber = startWithOneBuffer(camera);
    BUFFER_HANDLE buffer = grabber.buffers[0];
    // Before the first block there is no info, and the largest frame id is that of 16-bit block
    // ids.
    EXPECT_EQ(read(buffer, kInfoAvailable), 0U);
    EXPECT_EQ(read<std::uint64_t>(buffer, kFrameIdMax), 0xFFFFU);

    // This camera has 64-bit block ids.
    camera.sendImages(1);
    ASSERT_TRUE(holds(grabber, nextBuffer(grabber.event), 1));
    EXPECT_EQ(read(buffer, kInfoAvailable), 1U);
    EXPECT_EQ(read<std::uint64_t>(buffer, kFrameIdMax), 0x7FFFFFFFFFFFFFFFU);
    EXPECT_EQ(read(buffer, 0x50010000), kBufferSize);
    EXPECT_TRUE(cam::showsBlock(read<std::array<std::uint8_t, 4096>>(buffer, kData), 1));
    // The data can be read only from its first address on. Four bytes further there is no
    // register, although the memory goes on.
    EXPECT_EQ(tryRead(buffer, kData + 4), GC_ERR_INVALID_ADDRESS);
    EXPECT_EQ(tryWrite(buffer, kData, 0), GC_ERR_ACCESS_DENIED);
}

} // namespace
} // namespace kelcam2::test
