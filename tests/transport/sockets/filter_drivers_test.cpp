#include "transport/sockets/filter_drivers.h"

#include <cstdlib>

#include "support/drivers/stand_in_driver.h"
#include "support/temp_folder.h"
#include "transport/sockets/socket_fixture.h"

namespace kelcam2::test {
namespace {

namespace fs = std::filesystem;

class FilterDrivers : public SocketFixture {
protected:
    // The search path is the working directory and searched_. For Linux, CMakeLists.txt sets it.
    FilterDrivers() {
        static std::string variable = "PATH=.;" + searched_.string();
        putenv(variable.data());
    }
    // The search path outlives the test, so what a test put there goes with it.
    ~FilterDrivers() override {
        destroyFilterConnectors();
        fs::remove_all(searched_);
    }

    const fs::path searched_ = fs::absolute(std::getenv("KELCAM2_SCRATCH")) / "searched";
    TempFolder folder_;
};

TEST_F(FilterDrivers, WithoutAUsableLibraryThereIsNoDriverAndNoFilterSocket) {
    // One is no library at all, and one lacks the functions.
    writeFile(folder_ / "KH_GigEFilterDrv.dll", "damaged");
    const TempFolder other;
    fs::rename(other / copyStandInDriver(DriverKind::Older, other.path()), folder_ / "khpfdrvctl.dll");
    createFilterConnectors(folder_.path());
    // The name is process-wide: it stays that of the last check.
    const std::string named = filterDriverFileName();

    EvisionStatus status = EV_OK;
    EXPECT_EQ(createSocket(SocketType::Filter, {}, 0, status), nullptr);
    EXPECT_EQ(status, EV_ERR_NOT_AVAILABLE);
    EXPECT_FALSE(getPacketFilterDriverVersion());
    EXPECT_FALSE(getFilterDriverVersion());
    EXPECT_EQ(findBoundFilterDriver("adapter"), FilterDriver::None);
    EXPECT_EQ(filterDriverFileName(), named);
}

TEST_F(FilterDrivers, ALibraryIsNeverLoadedFromTheWorkingDirectory) {
    copyStandInDriver(DriverKind::Performance, folder_.path());
    copyStandInDriver(DriverKind::Older, folder_.path());
    const TempFolder empty;
    const fs::path before = fs::current_path();
    fs::current_path(folder_.path());
    for (const fs::path& folder : {empty.path(), fs::path(), fs::path(".")}) {
        createFilterConnectors(folder);
        EXPECT_FALSE(isAnyFilterDriverInstalled()) << folder;
    }
    createFilterConnectors(folder_.path());
    EXPECT_TRUE(isAnyFilterDriverInstalled());
    fs::current_path(before);
}

TEST_F(FilterDrivers, ALibraryThatIsNotInTheFolderIsFoundOnTheSearchPathAndNamedWithIt) {
    fs::create_directory(searched_);
    const fs::path older = searched_ / copyStandInDriver(DriverKind::Older, searched_);
    const fs::path performance = folder_ / copyStandInDriver(DriverKind::Performance, folder_.path());
    createFilterConnectors(folder_.path());
    EXPECT_EQ(getFilterDriverVersion(), (DriverVersion{2, 3, 0, 0}));

    const std::vector<fs::path> loaded = loadedControlLibraries();
    ASSERT_EQ(loaded.size(), 2U);
    EXPECT_TRUE(loaded[0].is_absolute() && fs::equivalent(loaded[0], performance)) << loaded[0];
    EXPECT_TRUE(loaded[1].is_absolute() && fs::equivalent(loaded[1], older)) << loaded[1];
}

TEST_F(FilterDrivers, ThePerformanceDriverComesFirstAndTheOneCheckedLastIsNamed) {
    StandInDriver performance(DriverKind::Performance, folder_.path());
    StandInDriver older(DriverKind::Older, folder_.path());
    createFilterConnectors(folder_.path());
    EXPECT_EQ(getPacketFilterDriverVersion(), (DriverVersion{3, 1, 0, 5}));
    EXPECT_EQ(getFilterDriverVersion(), (DriverVersion{2, 3, 0, 0}));

    const DriverBehaviour bound{.version = {1, 0, 0, 0}};
    const DriverBehaviour unbound{.bound = false, .version = {1, 0, 0, 0}};
    const DriverBehaviour absent{.installed = false, .version = {1, 0, 0, 0}};
    const DriverBehaviour withoutVersion{};
    const std::string before = filterDriverFileName();
    const struct {
        DriverBehaviour performance, older;
        FilterDriver found;
        const char* named; // null: the name stays that of an earlier check
    } cases[] = {
        {absent, absent, FilterDriver::None, nullptr},
        {bound, bound, FilterDriver::Performance, "khpfdrv.sys"},
        {unbound, bound, FilterDriver::Older, "khfdrv.sys"},
        {unbound, withoutVersion, FilterDriver::None, "khpfdrv.sys"},
        {withoutVersion, unbound, FilterDriver::None, "khfdrv.sys"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(&each - cases);
        performance.change([&](DriverBehaviour& behaviour) { behaviour = each.performance; });
        older.change([&](DriverBehaviour& behaviour) { behaviour = each.older; });
        EXPECT_EQ(isAnyFilterDriverInstalled(), each.performance.installed);
        EXPECT_EQ(findBoundFilterDriver("{adapter}"), each.found);
        EXPECT_EQ(filterDriverFileName(), each.named != nullptr ? each.named : before);
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(older.calls().back().data.data()), "{adapter}");
}

} // namespace
} // namespace kelcam2::test
