/*
 * Tests the system module as a GenTL consumer sees it: its identity, its interface list,
 * interfaces made outside that list, and the filter driver check when the library starts. The list
 * is a snapshot that changes only on an update, so the tests compare it before and after updates
 * while adapters come and go. Handles opened earlier are used again afterwards to see which
 * objects survived. The driver tests put simulated drivers in place before they initialise the
 * library, because the check takes place there.
 */
#include "platform/module_path.h"
#include "platform/text.h"
#include "support/consumer_fixture.h"
#include "support/drivers/stand_in_driver.h"
#include "support/platform_quirks.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

enum Register : std::uint64_t {
    kId = 0x10030000,
    kPath = 0x10050000,
    kUpdateList = 0x100B0000,
    kSelector = 0x100C0000,
    kSelectedId = 0x100E0000,
    kSelectedAddress = 0x10100000,
    kSelectedMask = 0x10110000,
    kDriverVersion = 0x102F0000,
    kDriverAvailable = 0x10330000,
};

class System : public ConsumerTest {
protected:
    bool updateChangesTheList() {
        // 2 is neither of the valid answers. If the call left it untouched, the result would count
        // as a change and fail the checks that expect none.
        bool8_t changed = 2;
        require(TLUpdateInterfaceList(openSystem(), &changed, 0), "TLUpdateInterfaceList");
        return changed != 0;
    }

    // Reads the present list without updating it, so the count stays valid for the loop. The
    // system is asked for on each call instead of being kept, which lets the helper work after a
    // test has closed and reopened it.
    std::vector<std::string> interfaceIds() {
        std::uint32_t count = 0;
        require(TLGetNumInterfaces(openSystem(), &count), "TLGetNumInterfaces");
        std::vector<std::string> ids;
        for (std::uint32_t index = 0; index < count; ++index) {
            ids.push_back(text(
                [&](char* id, size_t* size) { return TLGetInterfaceID(openSystem(), index, id, size); }));
        }
        return ids;
    }

    // Only host0's interface, and under Wine perhaps one behind it whose adapter an earlier test removed.
    static auto onlyHost0s() {
        return testing::SizeIs(
            testing::AllOf(testing::Ge(1U), testing::Le(kRemovedAdaptersStayListed ? 2U : 1U)));
    }
};

TEST_F(System, TellsWhoItIs) {
    const std::string path = libraryPath().string();
    const std::string id = path + "_2.9.18805.18905";
    ASSERT_EQ(GCInitLib(), GC_ERR_SUCCESS);
    // The info commands are consecutive numbers, so the expected texts must stay in the order of
    // the commands, from the id to the display name.
    TL_INFO_CMD command = TL_INFO_ID;
    for (const char* expected : {id.c_str(), "Kelmor", "kelcam2_gige", "2.9.18805.18905", "GEV",
                                 "kelcam2_gige.cti", path.c_str(), "Kelmor GEV TL"}) {
        EXPECT_EQ(info<std::string>(GCGetInfo, command++), expected);
    }
    TL_HANDLE tl = nullptr;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    // The failed open is given the same variable, and the calls after it show that the handle is
    // still usable.
    EXPECT_TRUE(failed(TLOpen(&tl), GC_ERR_RESOURCE_IN_USE, "Resource in use"));
    EXPECT_EQ(info<std::uint32_t>(TLGetInfo, tl, TL_INFO_GENTL_VER_MINOR), 5U);
    INFO_DATATYPE type = 0;
    // "GEV" needs four bytes with its terminating null, so three are one too few.
    char tooShort[3];
    size_t size = sizeof tooShort;
    EXPECT_TRUE(failed(TLGetInfo(tl, TL_INFO_TLTYPE, &type, tooShort, &size), GC_ERR_BUFFER_TOO_SMALL,
                       "Invalid Buffer Size"));

    EXPECT_EQ(readText(tl, kId), id);
    EXPECT_EQ(readText(tl, kPath), path);
    EXPECT_EQ(info<std::string>(GCGetPortInfo, tl, PORT_INFO_MODULE), "TLSystem");
    EXPECT_EQ(info<bool8_t>(GCGetPortInfo, tl, PORT_INFO_LITTLE_ENDIAN), 1);
    // One past the last port info command is an unknown command, which gives another error than a
    // known one that isn't implemented.
    EXPECT_EQ(infoResult(GCGetPortInfo, tl, PORT_INFO_PORTNAME + 1), GC_ERR_INVALID_PARAMETER);

    // The URL names the file, the register address and the length of the description, the last two
    // in hexadecimal. The length must match the description that the port really delivers.
    EXPECT_EQ(text([&](char* url, size_t* room) { return GCGetPortURL(tl, url, room); }),
              formatString("Local:%s.xml;a000;%llx", id, description(tl).size()));
    EXPECT_EQ(info<std::int32_t>(GCGetPortURLInfo, tl, 0U, URL_INFO_FILE_VER_SUBMINOR), 18905);
    // There is a single URL, at index 0.
    EXPECT_EQ(infoResult(GCGetPortURLInfo, tl, 1U, URL_INFO_URL), GC_ERR_INVALID_INDEX);
    EXPECT_TRUE(failed(infoResult(GCGetPortURLInfo, tl, 0U, URL_INFO_FILE_SHA1_HASH), GC_ERR_NOT_IMPLEMENTED,
                       "TL Port(" + id + ") PortURLInfo id:6 not implemented."));
}

TEST_F(System, ItsListFollowsTheAdaptersAndKeepsTheInterfacesThatStay) {
    TestNetwork network;
    TL_HANDLE tl = openSystem();
    // Opening the system doesn't look for adapters, so the list is empty until the first update.
    EXPECT_THAT(interfaceIds(), IsEmpty());
    EXPECT_TRUE(updateChangesTheList());
    EXPECT_FALSE(updateChangesTheList());
    // This interface stays open through both changes of the adapters, so closing it at the end
    // proves that the updates kept it.
    IF_HANDLE first = openInterface();
    const auto firstId = info<std::string>(IFGetInfo, first, INTERFACE_INFO_ID);

    network.addSecondAdapter();
    // The new adapter may take a moment to appear, so the update is repeated. The update that
    // reports the change also uses it up, so the list is read straight afterwards without another
    // one.
    ASSERT_TRUE(eventually([&] { return updateChangesTheList(); }));
    const std::vector<std::string> ids = interfaceIds();
    ASSERT_THAT(ids, ElementsAre(firstId, testing::Ne(firstId)));
    size_t size = 0;
    EXPECT_TRUE(failed(TLGetInterfaceID(tl, 2, nullptr, &size), GC_ERR_INVALID_INDEX,
                       "Invalid interface index 2. Num of interfaces 2"));
    IF_HANDLE second = nullptr;
    ASSERT_EQ(TLOpenInterface(tl, ids[1].c_str(), &second), GC_ERR_SUCCESS);

    // The port shows the selected interface.
    write(tl, kSelector, 1);
    EXPECT_EQ(readText(tl, kSelectedId), ids[1]);
    EXPECT_EQ(read(tl, kSelectedAddress), cam::kSecondHost);
    EXPECT_EQ(read(tl, kSelectedMask), cam::kMask);

    // With two interfaces, 2 is one past the end. The selector accepts it, and only reading the
    // selected id fails.
    write(tl, kSelector, 2);
    EXPECT_TRUE(failed(tryRead(tl, kSelectedId), GC_ERR_ACCESS_DENIED, "No interfaces."));

    network.removeSecondAdapter();
    // Here the update is started through the port and not by the C function, and it must have the
    // same effect on the list.
    write(tl, kUpdateList, 1);
    if (kRemovedAdaptersStayListed) {
        EXPECT_EQ(interfaceIds(), ids);
        EXPECT_EQ(IFClose(second), GC_ERR_SUCCESS);
    } else {
        // Dropping an interface from the list also destroys it, so a handle that is still open
        // becomes invalid.
        EXPECT_THAT(interfaceIds(), ElementsAre(firstId));
        EXPECT_EQ(IFClose(second), GC_ERR_INVALID_HANDLE);
    }
    EXPECT_EQ(IFClose(first), GC_ERR_SUCCESS);
}

TEST_F(System, MakesOneInterfaceOnDemandForAnAdapterThatIsNotListedYet) {
    TL_HANDLE tl = openSystem();
    updateChangesTheList();
    const std::vector<std::string> ids = interfaceIds();
    ASSERT_THAT(ids, onlyHost0s());
    const std::string& id = ids.front();
    // The id is learned from one session and used in the next, where the list is empty again. That
    // is how a valid id comes to belong to an unlisted adapter.
    ASSERT_EQ(TLClose(tl), GC_ERR_SUCCESS);
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);

    EXPECT_EQ(info<std::string>(TLGetInterfaceInfo, tl, id.c_str(), INTERFACE_INFO_TLTYPE), "GEV");
    IF_HANDLE opened = nullptr;
    IF_HANDLE again = nullptr;
    EXPECT_EQ(TLOpenInterface(tl, id.c_str(), &opened), GC_ERR_SUCCESS);
    // A second open reports the interface as in use but still hands out the existing handle.
    EXPECT_EQ(TLOpenInterface(tl, id.c_str(), &again), GC_ERR_RESOURCE_IN_USE);
    EXPECT_EQ(again, opened);
    EXPECT_THAT(interfaceIds(), IsEmpty());

    // The interface made on demand joins the list without counting as a change. An update reports
    // one only if a second, left-over adapter is found as well.
    EXPECT_EQ(updateChangesTheList(), ids.size() > 1);
    // The handle opened before the update must still close, so the update took over the existing
    // interface and didn't make a new one.
    EXPECT_EQ(interfaceIds(), ids);
    EXPECT_EQ(IFClose(opened), GC_ERR_SUCCESS);

    EXPECT_TRUE(failed(TLOpenInterface(tl, "none", &again), GC_ERR_INVALID_ID, "Invalid interface id none"));
    // A null id is handled as an empty one, so the message ends after the blank.
    EXPECT_TRUE(failed(infoResult(TLGetInterfaceInfo, tl, nullptr, INTERFACE_INFO_ID), GC_ERR_INVALID_ID,
                       "Invalid interface id "));
}

TEST_F(System, TheTestInterfaceIsUnlistedAndFindsACameraOnTheHostItself) {
    const TestCamera camera({.link = cam::Link::Loopback});
    TL_HANDLE tl = openSystem();
    ASSERT_EQ(TLClose(tl), GC_ERR_SUCCESS);
    IF_HANDLE created = nullptr;
    // The interface is created while the system is closed, and its handle must stay valid when the
    // system opens. The id is "TestIf", while the display name is the whole name given here.
    ASSERT_EQ(TLCreateTestInterface(tl, "KelmorProducerTestIf", &created), GC_ERR_SUCCESS);
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    updateChangesTheList();

    // The update must neither list the test interface nor remove it: it can't be found by its id,
    // but its handle goes on answering.
    EXPECT_THAT(interfaceIds(), testing::AllOf(onlyHost0s(), testing::Each(testing::Ne("TestIf"))));
    EXPECT_EQ(infoResult(TLGetInterfaceInfo, tl, "TestIf", INTERFACE_INFO_ID), GC_ERR_INVALID_ID);
    EXPECT_EQ(info<std::string>(IFGetInfo, created, INTERFACE_INFO_ID), "TestIf");
    EXPECT_EQ(info<std::string>(IFGetInfo, created, INTERFACE_INFO_DISPLAYNAME), "KelmorProducerTestIf");
    EXPECT_EQ(read<std::uint64_t>(created, 0x20050000), 0x3078'4646'4646U);

    discover(camera, created);
    DEV_HANDLE device = nullptr;
    ASSERT_EQ(IFOpenDevice(created, deviceId(camera).c_str(), DEVICE_ACCESS_CONTROL, &device),
              GC_ERR_SUCCESS);
    EXPECT_NE(camera.peek(cam::kPrivilege), 0U);
    // The device and the interface are left open on purpose. Closing the system must close both,
    // which the camera sees as its control privilege returning to 0.
    ASSERT_EQ(TLClose(tl), GC_ERR_SUCCESS);
    EXPECT_EQ(camera.peek(cam::kPrivilege), 0U);
    EXPECT_EQ(IFClose(created), GC_ERR_INVALID_HANDLE);
}

TEST_F(System, StartsOnlyWithoutAFilterDriverOrWithOneThatItCanUse) {
    using Version = std::array<std::uint32_t, 4>;
    // Four zeros mean that the driver isn't installed, and the producer reports the same version
    // when it finds none.
    constexpr Version kNone{};
    const struct {
        Version performance;
        Version older;
        std::string found;
        const char* needed = nullptr; // when it refuses to start
    } cases[] = {
        {kNone, kNone, "0.0.0.0"},
        {{3, 1, 0, 5}, {2, 2, 0, 0}, "3.1.0.5"},
        {{4, 0, 0, 0}, {2, 3, 0, 0}, "4.0.0.0", "3.0"},
        {kNone, {2, 3, 0, 0}, "2.3.0.0"},
        {kNone, {2, 2, 9, 9}, "2.2.9.9", "2.3"},
        {kNone, {3, 3, 0, 0}, "3.3.0.0", "2.3"},
    };
    StandInDriver performance(DriverKind::Performance, folder().path());
    StandInDriver older(DriverKind::Older, folder().path());
    const auto install = [&](StandInDriver& driver, const Version& version) {
        // The whole behaviour is replaced, so nothing set for an earlier row remains.
        driver.change(
            [&](DriverBehaviour& now) { now = {.installed = version != kNone, .version = version}; });
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.found);
        install(performance, row.performance);
        install(older, row.older);
        if (row.needed != nullptr) {
            EXPECT_EQ(GCInitLib(), GC_ERR_ERROR);
            // Only an initialised library tells the reason.
            install(performance, {3, 0, 0, 0});
            ASSERT_EQ(GCInitLib(), GC_ERR_SUCCESS);
            // The text comes from the failed start, although a start with a usable driver has
            // succeeded since. No other failing call may come in between, or it would replace the
            // message.
            EXPECT_EQ(lastError().text, "Incompatible filter driver version " + row.found +
                                            " installed! This producer needs filter driver version " +
                                            row.needed + ".");
        } else {
            TL_HANDLE tl = nullptr;
            ASSERT_EQ(GCInitLib(), GC_ERR_SUCCESS);
            ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
            EXPECT_EQ(readText(tl, kDriverVersion), row.found);
            EXPECT_EQ(read(tl, kDriverAvailable), row.found != "0.0.0.0" ? 1U : 0U);
        }
        // Closing the library makes the next row check the drivers afresh. The system opened above
        // is still open at this point, and the close has to succeed regardless.
        ASSERT_EQ(GCCloseLib(), GC_ERR_SUCCESS);
    }
}

TEST_F(System, TracesWhereTheFilterDriverControlLibraryCameFrom) {
    const StandInDriver performance(DriverKind::Performance, folder().path());
    // The line is traced while the library starts, so recording must begin before that.
    recordTrace();
    ASSERT_EQ(GCInitLib(), GC_ERR_SUCCESS);
    // The trace shows the path with the platform's own separators, so the expected path is
    // converted to them before the comparison.
    const std::filesystem::path file = (folder() / "khpfdrvctl.dll").make_preferred();
    EXPECT_THAT(traceLines(), testing::Contains("Inf; TInit; Loaded the filter driver control library " +
                                                platform::pathToText(file)));
}

} // namespace
} // namespace kelcam2::test
