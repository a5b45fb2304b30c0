#include <sstream>

#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

class Tracing : public ConsumerTest {
protected:
    void placeEnableFile() const { writeFile(folder() / "kelmor_gige_enable.ini", ""); }

    // Traces an error, a warning and an information.
    void traceEveryLevel() {
        TL_HANDLE tl = openSystem();
        std::uint32_t count = 0;
        infoResult(GCGetInfo, TL_INFO_CUSTOM_ID);
        TLGetNumInterfaces(tl, &count);
        infoResult(GCGetInfo, TL_INFO_ID);
    }

    const std::filesystem::path log_ = folder() / "kelmor_gige.log";
};

TEST_F(Tracing, TheEnableFileStartsALogThatTheExportsShape) {
    placeEnableFile();
    openSystem();
    ASSERT_TRUE(eventually([&] { return readFile(log_).find("TLOpen; called") != std::string::npos; }));
    EXPECT_THAT(readFile(log_), HasSubstr("kelcam2_gige"));

    const std::filesystem::path other = folder() / "other.log";
    KHTLTraceActivateOutputToFile(1, other.string().c_str());
    KHTLTraceActivateOutputOptionPrefix(0);
    KHTLTraceActivateOutputOptionTimestamp(0);
    for (const auto activate :
         {KHTLTraceActivateMaskError, KHTLTraceActivateMaskWarning, KHTLTraceActivateMaskInformation}) {
        activate(0);
        traceEveryLevel();
        activate(1);
    }
    KHTLTraceActivateOutputToFile(0, nullptr);
    traceEveryLevel();
    EXPECT_TRUE(KHTLTraceEnable(0));

    std::string levels;
    std::istringstream lines(readFile(other));
    for (std::string line; std::getline(lines, line);) {
        levels += line.substr(0, line.find(';') + 1);
    }
    EXPECT_EQ(levels, "Wrn;Inf;Err;Inf;Err;Wrn;") << readFile(other);
}

TEST_F(Tracing, ACallbackGetsEveryLineAndOverridesTheEnableFile) {
    placeEnableFile();
    recordTrace();
    traceEveryLevel();
    IF_HANDLE none = nullptr;
    TLOpenInterface(openSystem(), "%s%n", &none);
    KHTLTraceRegisterCallback(nullptr);
    TLClose(openSystem());

    EXPECT_THAT(traceLines(),
                testing::IsSupersetOf({"Inf; Kelmor GEV TL; ctor; called",
                                       "Wrn; TLOpen; XML file ksysgige.xml not available",
                                       "Err; Kelmor GEV TL; TLGetInfo; Unsupported GCInfo parameter.",
                                       "Wrn; Kelmor GEV TL; TLGetNumInterfaces; 0",
                                       "Err; Kelmor GEV TL; TLOpenInterface; Invalid interface id %s%n"}));
    EXPECT_THAT(traceLines(), Not(Contains(HasSubstr("TLClose"))));
    EXPECT_FALSE(std::filesystem::exists(log_));
}

} // namespace
} // namespace kelcam2::test
