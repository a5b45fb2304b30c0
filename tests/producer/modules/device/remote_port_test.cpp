#include <numeric>

#include "producer/modules/device/device_fixture.h"

namespace kelcam2::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using ByteVector = std::vector<std::uint8_t>;

ByteVector counting(std::size_t size, std::uint8_t first) {
    ByteVector bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class RemotePortTest : public DeviceFixture {
protected:
    GC_ERROR writeBytes(PORT_HANDLE port, std::uint64_t address, const ByteVector& bytes) const {
        size_t size = bytes.size();
        return GCWritePort(port, address, bytes.data(), &size);
    }

    std::vector<std::string> urls(PORT_HANDLE port) const {
        std::uint32_t count = 0;
        require(GCGetNumPortURLs(port, &count), "GCGetNumPortURLs");
        std::vector<std::string> found;
        for (std::uint32_t index = 0; index < count; ++index) {
            found.push_back(info<std::string>(GCGetPortURLInfo, port, index, URL_INFO_URL));
        }
        return found;
    }

    static void pokeText(TestCamera& camera, std::uint32_t address, const std::string& text) {
        camera.pokeMemory(address, {text.c_str(), text.c_str() + text.size() + 1});
    }

    // How many words each command of this kind carried.
    static std::vector<std::size_t> wordCounts(const TestCamera& camera, std::uint16_t opcode) {
        std::vector<std::size_t> counts;
        for (const ReceivedCommand& command : camera.commands(opcode)) {
            counts.push_back(opcode == cam::kReadMem ? command.values.at(0) / 4 : command.values.size());
        }
        return counts;
    }
};

TEST_F(RemotePortTest, ServesTheCamerasDescriptionUnlessAFileOverridesIt) {
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    PORT_HANDLE port = remotePort(device);
    EXPECT_EQ(description(port), camera.description());
    EXPECT_TRUE(info<bool8_t>(GCGetPortInfo, port, PORT_INFO_BIG_ENDIAN));
    EXPECT_EQ(info<std::string>(GCGetPortInfo, port, PORT_INFO_ID), camera.id());
    EXPECT_EQ(infoResult(GCGetPortURLInfo, port, 0, URL_INFO_FILE_VER_MAJOR), GC_ERR_NOT_AVAILABLE);
    DevClose(device);

    // A URL that fills its register is cut by one byte for the NUL.
    pokeText(camera, cam::kFirstUrl, "Local:a.xml;20000;10");
    camera.pokeMemory(cam::kSecondUrl, ByteVector(512, 'u'));
    writeFile(folder() / "GigE.xml", "");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder().path());
    openDevice(camera);
    std::filesystem::current_path(previous);
    EXPECT_THAT(urls(port), ElementsAre("File:GigE.xml", "Local:a.xml;20000;10", std::string(511, 'u')));
    EXPECT_TRUE(failed(infoResult(GCGetPortURLInfo, port, 3, URL_INFO_URL), GC_ERR_NOT_IMPLEMENTED,
                       "Interface Port(ID) PortURLInfo id:0 not implemented."));
}

TEST_F(RemotePortTest, AManifestGivesTheUrlsWithTheirVersionsAndSkipsWhatCannotBeRead) {
    TestCamera& camera = addCamera({.capabilities = cam::kUsualCapabilities | cam::kHasManifest});
    const std::string url = "Local:" + std::string(70, 'm') + ".xml;20000;10";
    camera.poke(cam::kManifestTable, 2U << 26);
    camera.poke(cam::kManifestTable + 12, cam::kUnmapped);
    camera.poke(cam::kManifestTable + 16, 63U << 26 | 2U << 20 | 3U << 14 | 4U << 8 | 5U << 2);
    camera.poke(cam::kManifestTable + 20, cam::kScratch);
    pokeText(camera, cam::kScratch, url);

    PORT_HANDLE port = remotePort(openDevice(camera));
    EXPECT_THAT(urls(port), ElementsAre(url));
    for (const auto& [command, version] : {std::pair{URL_INFO_FILE_VER_MAJOR, 63},
                                           {URL_INFO_FILE_VER_MINOR, 2},
                                           {URL_INFO_FILE_VER_SUBMINOR, 3},
                                           {URL_INFO_SCHEMA_VER_MAJOR, 4},
                                           {URL_INFO_SCHEMA_VER_MINOR, 5}}) {
        EXPECT_EQ(info<std::int32_t>(GCGetPortURLInfo, port, 0, command), version);
    }
}

TEST_F(RemotePortTest, AnyRangeOfMemoryIsReadAndWrittenWithoutTouchingItsNeighbours) {
    for (const std::uint32_t missing : {0U, cam::kCanWriteMemory}) {
        TestCamera& camera = addCamera({.capabilities = cam::kUsualCapabilities & ~missing});
        DEV_HANDLE device = openDevice(camera);
        PORT_HANDLE port = remotePort(device);
        for (const auto& [offset, length] :
             {std::pair{4U, 4U}, {4, 1}, {5, 2}, {6, 4}, {4, 6}, {7, 1100}, {4, 536}}) {
            SCOPED_TRACE(testing::Message() << length << " bytes at " << offset << " without " << missing);
            ByteVector memory = counting(1200, 100);
            camera.pokeMemory(cam::kScratch, memory);
            const ByteVector data = counting(length, 1);
            std::ranges::copy(data, memory.begin() + offset);
            EXPECT_EQ(writeBytes(port, cam::kScratch + offset, data), GC_ERR_SUCCESS);
            EXPECT_EQ(camera.peekMemory(cam::kScratch, 1200), memory);

            ByteVector readBack(length);
            size_t size = length;
            EXPECT_EQ(GCReadPort(port, cam::kScratch + offset, readBack.data(), &size), GC_ERR_SUCCESS);
            EXPECT_EQ(readBack, data);
        }
        DevClose(device);
    }
}

TEST_F(RemotePortTest, LongAccessesGoInTheLargestCommands) {
    TestCamera& camera = addCamera();
    PORT_HANDLE port = remotePort(openDevice(camera));
    camera.clearLogs();
    std::array<std::uint8_t, 600> memory{};
    EXPECT_EQ(tryRead(port, cam::kScratch, memory), GC_ERR_SUCCESS);
    EXPECT_THAT(wordCounts(camera, cam::kReadMem), ElementsAre(134, 16));
    EXPECT_EQ(writeBytes(port, cam::kScratch, counting(600, 0)), GC_ERR_SUCCESS);
    EXPECT_THAT(wordCounts(camera, cam::kWriteMem), ElementsAre(134, 16));

    // An entry that is no register ends the batch before it.
    Writes writes;
    for (std::uint32_t index = 0; index < 73; ++index) {
        writes.emplace_back(cam::kScratch + 4 * index, index);
    }
    writes[70].first = cam::kScratch + 1001;
    EXPECT_EQ(writeStacked(port, writes), Stacked(GC_ERR_SUCCESS, 73));
    EXPECT_THAT(wordCounts(camera, cam::kWriteReg), ElementsAre(67, 3, 1, 1, 2));
    EXPECT_EQ(camera.peek(cam::kScratch + 4 * 72), 72U);
}

TEST_F(RemotePortTest, TheCamerasRefusalsBecomeCodesAndTexts) {
    const TestCamera& camera = addCamera({.channels = 2});
    PORT_HANDLE port = remotePort(openDevice(camera));
    EXPECT_TRUE(failed(tryRead(port, cam::kUnmapped), GC_ERR_INVALID_ADDRESS, "ReadRegister failed."));
    EXPECT_TRUE(
        failed(tryRead<std::uint64_t>(port, cam::kUnmapped), GC_ERR_INVALID_ADDRESS, "ReadMem failed."));
    EXPECT_TRUE(
        failed(tryWriteCamera(port, cam::kPayloadSize, 1), GC_ERR_ACCESS_DENIED, "WritePort failed."));

    EXPECT_EQ(writeStacked(port, {{cam::kWidth, 64}, {cam::kUnmapped + 1, 0}, {cam::kHeight, 8}}),
              Stacked(GC_ERR_INVALID_ADDRESS, 1));
    EXPECT_EQ(lastError().text, "WriteRegisterSet  failed.");
    EXPECT_THAT(camera.writesTo(cam::kHeight), IsEmpty());

    const std::uint32_t packetSizeOfNoStream = cam::kPacketSize + 2 * cam::kChannelStride;
    EXPECT_TRUE(failed(tryWriteCamera(port, packetSizeOfNoStream, 1000), GC_ERR_ERROR, "WritePort failed."));
    EXPECT_THAT(camera.writesTo(packetSizeOfNoStream), IsEmpty());
}

TEST_F(RemotePortTest, BadAccessesNeverReachTheCamera) {
    constexpr std::uint64_t kEnd = 0x100000000;
    TestCamera& camera = addCamera({.writesNeedControl = false});
    DEV_HANDLE device = openDevice(camera, DEVICE_ACCESS_READONLY);
    PORT_HANDLE port = remotePort(device);
    camera.clearLogs();
    for (const std::uint64_t address : {kEnd + cam::kWidth, kEnd - 2, ~std::uint64_t{3}}) {
        EXPECT_EQ(tryRead(port, address), GC_ERR_INVALID_ADDRESS);
        EXPECT_EQ(tryWriteCamera(port, address, 64), GC_ERR_INVALID_ADDRESS);
        EXPECT_EQ(writeStacked(port, {{address, 64}}), Stacked(GC_ERR_INVALID_ADDRESS, 0));
    }
    for (const auto stacked : {GCReadPortStacked, GCWritePortStacked}) {
        PORT_REGISTER_STACK_ENTRY entry{cam::kWidth, nullptr, 4};
        size_t count = 1;
        EXPECT_EQ(stacked(port, &entry, &count), GC_ERR_INVALID_PARAMETER);
    }

    DevClose(device);
    EXPECT_TRUE(failed(tryRead(port, cam::kWidth), GC_ERR_NOT_INITIALIZED, "RemoteDevice is not opened."));
    EXPECT_EQ(tryWriteCamera(port, cam::kWidth, 64), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(writeStacked(port, {{cam::kWidth, 64}}), Stacked(GC_ERR_NOT_INITIALIZED, 0));
    EXPECT_EQ(infoResult(GCGetPortURLInfo, port, 0, URL_INFO_URL), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(infoResult(GCGetPortInfo, port, PORT_INFO_ID), GC_ERR_INVALID_HANDLE);
    EXPECT_THAT(camera.commands(), IsEmpty());
}

TEST_F(RemotePortTest, ARunningStreamFollowsThePacketSizeHoweverItIsWritten) {
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    PORT_HANDLE port = remotePort(device);
    const Acquisition acquisition = startAcquisition(camera, device);
    const auto streamsWith = [&](std::uint32_t size) {
        camera.configureStream({.nextBlockId = 1}); // as on a channel that was opened anew
        return (camera.peek(cam::kPacketSize) & 0xFFFF) == size && read(device, kStreamPacketSize) == size &&
               deliversImage(camera, acquisition);
    };

    writeCamera(port, cam::kPacketSize, cam::kDoNotFragment | 1000);
    EXPECT_TRUE(streamsWith(1000));
    EXPECT_EQ(writeStacked(port, {{cam::kScratch, 1}, {cam::kPacketSize, 1400}, {cam::kScratch, 2}}),
              Stacked(GC_ERR_SUCCESS, 3));
    EXPECT_TRUE(streamsWith(1400));
    EXPECT_EQ(writeBytes(port, cam::kPacketSize + 2, {0x08, 0x00}), GC_ERR_SUCCESS);
    EXPECT_TRUE(streamsWith(0x800));
    EXPECT_EQ(writeBytes(port, cam::kPacketSize, {0, 0, 0x04, 0x00, 0, 0, 0, 0}), GC_ERR_SUCCESS);
    EXPECT_TRUE(streamsWith(0x400));

    camera.inject(
        {.kind = cam::Fault::Refuse, .address = cam::kPacketSize, .status = cam::kInvalidParameter});
    EXPECT_EQ(tryWriteCamera(port, cam::kPacketSize, 700), GC_ERR_INVALID_VALUE);
    EXPECT_TRUE(streamsWith(0x400));
}

TEST_F(RemotePortTest, OnlyTheMakersZt5CamerasGetTheStreamPortRefreshAndTheOverride) {
    constexpr std::uint32_t kChunkRegister = 0xA028;
    constexpr std::uint64_t kOverride = 0x30360000;
    const struct {
        CameraOptions options;
        bool zt5;
    } cases[] = {
        {{.manufacturerInfo = "KMZ/Z5.1"}, true},
        {{.manufacturerInfo = "KMZ/Z4"}, false},
        {{.mac = 0x020000'000001, .manufacturerInfo = "KMZ/Z5.1"}, false},
    };
    for (const auto& [options, zt5] : cases) {
        TestCamera& camera = addCamera(options);
        DEV_HANDLE device = openDevice(camera);
        PORT_HANDLE port = remotePort(device);
        writeCamera(port, kChunkRegister, 1);
        camera.poke(cam::kStreamPort, 5000);
        writeCamera(port, kChunkRegister + 4, 1);
        writeCamera(port, kChunkRegister, 1);
        writeStacked(port, {{kChunkRegister, 1}});
        EXPECT_THAT(camera.writesTo(cam::kStreamPort), ElementsAreArray(std::vector(zt5 ? 2 : 0, 5000U)));

        EXPECT_EQ(read(device, 0x30370000), zt5 ? 1U : 0U);
        EXPECT_EQ(tryWrite(device, kOverride, 1), zt5 ? GC_ERR_SUCCESS : GC_ERR_ACCESS_DENIED);
        EXPECT_EQ(camera.peek(0xA024) != 0, zt5);
        DevClose(device);
    }
}

} // namespace
} // namespace kelcam2::test
