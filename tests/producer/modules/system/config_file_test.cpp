/*
 * Feeds XML text to loadConfigFile and compares the process-wide settings object with what the
 * text should have produced. Small helpers build the nested elements and wrap them with a file
 * version, which decides the key names that count. The settings outlive each load and each test: a
 * well-formed file puts most absent keys back to their fallbacks, while a refused file leaves
 * everything as it was. The later fixture also captures trace lines and restores the callback and
 * the setting it touches.
 */
#include "producer/modules/system/config_file.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdarg>
#include <locale>
#include <sstream>

#include "platform/text.h"
#include "settings/settings.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

constexpr std::int64_t kMiB = 1 << 20;

void load(const std::string& xml) {
    std::istringstream file(xml);
    loadConfigFile(file);
}

// "A.B" and "x" give <A><B>x</B></A>.
std::string element(const std::string& path, const std::string& content) {
    // Only the first dot splits the path and the recursion takes the rest, so "Resend.Version1.X"
    // gives three levels. The content goes in unescaped, which lets callers pass ready-made
    // elements as content.
    const std::size_t dot = path.find('.');
    const std::string name = path.substr(0, dot);
    return "<" + name + ">" + (dot == std::string::npos ? content : element(path.substr(dot + 1), content)) +
           "</" + name + ">";
}

// The elements become siblings of FileVersion under one root, so several results of element can be
// joined and passed together.
void loadKeys(const std::string& elements, const std::string& version = "2.9.0.0") {
    load(element("ConfigFile", element("FileVersion", version) + elements));
}

template <class T>
std::function<std::int64_t()> of(const std::atomic<T>& setting) {
    // The reference is captured, not the value, because the table of keys is built before the
    // first load and must see what each later load stores. The setting has to outlive the returned
    // function.
    return [&setting] { return setting.load(); };
}

// Runs each row's readings in order and then loads a file without the key. Numbers may have blanks
// around them or a plus sign, but "7x", "7 8", "-1" and 4294967296, one more than 32 bits hold,
// give the fallback. Socket sizes are limited instead: 1024 becomes 16384, 2147483647 becomes 64
// MiB, and 2147483648, negative as a signed 32-bit number, becomes 16384.
TEST(ConfigFile, EveryKeyReachesItsSettingAndTheSettingFallsBackWithoutIt) {
    const std::string resend = "Resend.Version1.";
    // Under this version the socket buffer keys hold an exponent: "24" gives 2^24 bytes, or 16
    // MiB. The exponent wraps at 32, so "52" acts like "20" and gives 1 MiB, while "32" gives 1
    // byte, which is raised to 16384.
    const char* old = "2.8.0.0";
    const struct {
        std::string key;
        std::function<std::int64_t()> setting;
        std::int64_t fallback;
        // Rows that list no readings of their own check that 77 is stored unchanged.
        std::vector<std::pair<const char*, std::int64_t>> readings{{"77", 77}};
        const char* version = "2.9.0.0";
    } keys[] = {
        {resend + "MaxResendsPerPacket",
         of(settings.maxResendsPerPacket),
         3,
         {{" 7\n", 7},
          {"+7", 7},
          {"4294967295", 4294967295},
          {"4294967296", 3},
          {"-1", 3},
          {"7 8", 3},
          {"7x", 3},
          {"", 3},
          {"0", 0}}},
        {resend + "ResendRetryThreshold", of(settings.resendRetryThreshold), 20},
        {resend + "ResendHostTimeout", of(settings.resendHostTimeout), 1000},
        {resend + "MaxResendsPerImage", of(settings.maxResendsPerImage), 500},
        {resend + "FirstResendWaitPackets", of(settings.firstResendWaitPackets), 0},
        {resend + "FirstResendWaitPacketsDualLink", of(settings.firstResendWaitPacketsDualLink), 20},
        {resend + "FirstResendWaitTime", of(settings.firstResendWaitTime), 150},
        {resend + "NextResendWaitPackets", of(settings.nextResendWaitPackets), 20},
        {resend + "NextResendWaitPacketsDualLink", of(settings.nextResendWaitPacketsDualLink), 20},
        {resend + "NextResendWaitTime", of(settings.nextResendWaitTime), 100},
        {resend + "ThroughputCalculationEntries", of(settings.throughputCalculationEntries), 25, {{"0", 1}}},
        {resend + "ThroughputCalculationEntrys",
         of(settings.throughputCalculationEntries),
         25,
         {{"0", 1}},
         old},
        {resend + "StreamChannelReceiveTimeout", of(settings.streamChannelReceiveTimeout), 50, {{"0", 1}}},
        {resend + "SocketReadTimeout", of(settings.streamChannelReceiveTimeout), 50, {{"0", 1}}, old},
        {"GEV.StreamSocketSize",
         of(settings.streamSocketSize),
         32 * kMiB,
         {{"50000", 50000}, {"1024", 16384}, {"2147483648", 16384}, {"2147483647", 64 * kMiB}}},
        {"GEV.ControlSocketSize", of(settings.controlSocketSize), 2 * kMiB, {{"50000", 50000}}},
        {"GEV.MessageSocketSize", of(settings.messageSocketSize), 2 * kMiB, {{"50000", 50000}}},
        {"GEV.StreamSocketBufferSize",
         of(settings.streamSocketSize),
         32 * kMiB,
         {{"24", 16 * kMiB}, {"31", 16384}, {"32", 16384}, {"52", kMiB}},
         old},
        {"GEV.ControlSocketBufferSize", of(settings.controlSocketSize), 2 * kMiB, {{"20", kMiB}}, old},
        {"GEV.MessageStreamSocketBufferSize", of(settings.messageSocketSize), 2 * kMiB, {{"20", kMiB}}, old},
        {"GEV.GevSCPSMaxPacketSize", of(settings.deviceStreamChannelPacketSizeMax), 9000},
        {"GEV.DeviceStreamChannelPacketSizeMax", of(settings.deviceStreamChannelPacketSizeMax), 9000},
        {"GEV.DeviceStreamChannelPacketSizeFix", of(settings.deviceStreamChannelPacketSizeFix), 0},
        {"GEV.FilterDriverBufferCount",
         of(settings.filterDriverBufferCount),
         5000,
         {{"9", 5000}, {"10", 10}, {"100001", 5000}, {"100000", 100000}}},
        {"GEV.StreamChannelSendInterval", of(settings.streamChannelSendInterval), 30},
        {"GEV.MessageChannelSendInterval", of(settings.messageChannelSendInterval), 30},
        // The time-out alone keeps its last good value.
        {"GVCP.ControlChannelTimeout",
         of(settings.controlChannelTimeout),
         60000,
         {{"1", 500}, {"2", 2}, {"60001", 2}, {"60000", 60000}}},
        {"GVCP.ControlChannelRetries", of(settings.controlChannelRetries), 3},
        {"GVCP.ControlChannelRetrys", of(settings.controlChannelRetries), 3},
        {"GVCP.UseControlChannelLocking", of(settings.useControlChannelLocking), 1, {{"2", 0}}},
        {"Internal.TestDataDebugOutput", of(settings.testDataDebugOutput), 0, {{"2", 1}}},
        {"SYSTEM.IncreaseThreadPriority", of(settings.increaseThreadPriority), 0},
        {"SYSTEM.IncreasePriorityClass", of(settings.increasePriorityClass), 0},
        // No packet dropper is loaded.
        {resend + "PacketDropperEnable", of(settings.packetDropperEnable), 0, {{"1", 0}}},
    };
    for (const auto& row : keys) {
        // The order of the readings matters for the control channel time-out: 60001 is out of
        // range and leaves the 2 that was loaded just before it. Its last reading is 60000, which
        // is why the load without the key finds 60000 as well.
        for (const auto& [content, expected] : row.readings) {
            loadKeys(element(row.key, content), row.version);
            EXPECT_EQ(row.setting(), expected) << row.key << " = " << content;
        }
        // The row's own version is used again, so the older key names are also checked for their
        // fallback under the older rules.
        loadKeys("", row.version);
        EXPECT_EQ(row.setting(), row.fallback) << row.key;
    }
}

// Shows that versions are compared number by number and that the host's number format has no
// influence on reading them.
TEST(ConfigFile, TheVersionsChooseTheKeysWhateverTheHostsLocale) {
    // With this format a locale-aware reader could take the point in "2.9" for a thousands
    // separator, and accept "2,9" as a decimal number.
    struct PointsBetweenThousands : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // The character with the value 3 asks for groups of three digits.
        std::string do_grouping() const override { return "\3"; }
    };
    // This must happen before load creates its string stream, because a stream takes the global
    // locale when it is constructed. The locale owns the new facet and deletes it, so nothing here
    // has to.
    const std::locale before = std::locale::global({std::locale::classic(), new PointsBetweenThousands});

    // The same file carries both key names with different sizes, so the stored size tells which
    // name was read: 2^20 bytes for the older one, 50000 for the newer.
    const std::string bothSets =
        element("GEV", element("StreamSocketBufferSize", "20") + element("StreamSocketSize", "50000"));
    for (const auto& [version, size] :
         std::initializer_list<std::pair<const char*, std::int64_t>>{{"2.9.0.0", 50000},
                                                                     {"2.8.9.9", kMiB},
                                                                     {"2.10.1.0", 50000},
                                                                     {"3.0.0.0", kMiB},
                                                                     {" 2.9", 50000},
                                                                     {"", kMiB},
                                                                     {"2.9.-1.0", kMiB},
                                                                     {"2,9", kMiB}}) {
        loadKeys(bothSets, version);
        EXPECT_EQ(settings.streamSocketSize, size) << version;
    }
    // The checks above use EXPECT, which lets the test go on after a failure, so this line is
    // still reached and later tests get their usual locale back.
    std::locale::global(before);

    // Version 2 selects the Version2 group, so the 1 under Version1 is ignored and
    // maxResendsPerImage shows its fallback of 500. The two GVCP names and the two GEV names each
    // share one setting, and the differing values show which name wins.
    loadKeys(element("Resend", element("Version", "2") + element("Version1.MaxResendsPerImage", "1") +
                                   element("Version2.ResendHostTimeout", "2")) +
             element("GVCP", element("ControlChannelRetrys", "7") + element("ControlChannelRetries", "5")) +
             element("GEV", element("DeviceStreamChannelPacketSizeMax", "4000") +
                                element("GevSCPSMaxPacketSize", "3000")));
    EXPECT_EQ(settings.maxResendsPerImage, 500U);
    EXPECT_EQ(settings.resendHostTimeout, 2U);
    EXPECT_EQ(settings.controlChannelRetries, 7U);
    EXPECT_EQ(settings.deviceStreamChannelPacketSizeMax, 4000U);
}

TEST(ConfigFile, AMalformedOrEndlesslyNestedFileChangesNothing) {
    std::string nested;
    // Half a million open elements make a text of 1.5 million characters, deep enough to exhaust
    // the stack of a reader that recurses once per level.
    for (int depth = 0; depth < 500'000; ++depth) {
        nested += "<a>";
    }
    // 77 is neither the 5 in the first text nor the fallback of 30, so it reveals a partly applied
    // file as well as a reset.
    settings.streamChannelSendInterval = 77;
    // In the first text the interval element is complete and only the outer end tags are absent,
    // so nothing may be stored before the whole file has proved well formed.
    for (const std::string& xml :
         {std::string("<ConfigFile><GEV><StreamChannelSendInterval>5</StreamChannelSendInterval>"),
          std::string("plain text"), std::string("<"), nested}) {
        load(xml);
        EXPECT_EQ(settings.streamChannelSendInterval, 77U) << xml.substr(0, 20);
    }
}

// Records the lines that the reader traces, and keeps the send interval that the tests use as a probe.
class ConfigFileRefusal : public testing::Test {
protected:
    // The recorded lines are static and survive from test to test. The members are initialised
    // before this body runs, so the callback is already in place when the list is emptied.
    ConfigFileRefusal() { lines().clear(); }
    ~ConfigFileRefusal() override {
        traceCallback = previousCallback_;
        settings.streamChannelSendInterval = previousInterval_;
    }

    // The callback is a plain function without an object, so the list it fills can't be a member
    // of the fixture.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> recorded;
        return recorded;
    }

    // The interval that the file sets, or 77 when it is refused.
    static std::uint32_t intervalAfterLoading(const std::string& xml) {
        settings.streamChannelSendInterval = 77;
        load(xml);
        return settings.streamChannelSendInterval;
    }

private:
    static void record(const char* /*module*/, int /*channel*/, int level, int /*userLevel*/,
                       const char* format, ...) {
        std::array<char, 512> line{};
        std::va_list arguments;
        va_start(arguments, format);
        platform::printInto(line, format, arguments);
        va_end(arguments);
        // The level goes in front of the text, so one string comparison checks both.
        lines().push_back(std::to_string(level) + " " + line.data());
    }

    // The exchange installs the recorder and returns the callback that the destructor puts back,
    // so no trace falls between the two.
    TraceCallback previousCallback_ = traceCallback.exchange(record);
    std::uint32_t previousInterval_ = settings.streamChannelSendInterval;
};

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int time = 0; time < times; ++time) {
        all += text;
    }
    return all;
}

// Depth is what counts, not length: elements side by side, empty elements and tags inside
// comments, CDATA sections or entity values must not add to it. Angle brackets inside attribute
// values must not end an element either.
TEST_F(ConfigFileRefusal, ALongFileIsReadAndOnlyOneThatNestsTooDeeplyIsRefusedWithAWarning) {
    const std::string interval = element("GEV.StreamChannelSendInterval", "5");
    // ConfigFile and this many levels of elements inside it.
    const auto nestedBeside = [&](int levels) {
        // ConfigFile itself counts as a level, so 399 inner levels make 400 and pass, while 400
        // make 401 and are refused. The interval comes after the nest, so it is reached only if
        // the reader gets through the nest.
        return "<ConfigFile>" + repeated("<a>", levels) + repeated("</a>", levels) + interval +
               "</ConfigFile>";
    };
    const std::string refusal = "2 TLOpen; XML file ksysgige.xml ignored: its elements nest deeper than 400";
    const struct {
        std::string xml;
        std::uint32_t interval;
    } files[] = {
        {"<?xml version=\"1.0\"?>\n<!-- <a><b> -->\n" +
             element("ConfigFile",
                     repeated("<Note>\n<!-- <x> --><![CDATA[<y>]]><Empty/></Note>", 500) + interval),
         5},
        {"<!DOCTYPE ConfigFile [<!ENTITY x \"<a>\">]>" +
             element("ConfigFile", interval + repeated("<a/>", 500)),
         5},
        {nestedBeside(399), 5},
        {nestedBeside(400), 77},
        {repeated("<a b=\"/>\" c='</a>'>", 401), 77},
    };
    for (const auto& file : files) {
        lines().clear();
        EXPECT_EQ(intervalAfterLoading(file.xml), file.interval) << file.xml.substr(0, 80);
        // The whole line must occur exactly once for a refused file and not at all for one that is
        // read. That also separates a refusal for depth from one for malformed text, which matters
        // for the last file because its elements are never closed.
        EXPECT_EQ(std::ranges::count(lines(), refusal), file.interval == 77 ? 1 : 0)
            << file.xml.substr(0, 80);
    }
}

TEST(ConfigFile, UpToSevenVendorPrefixesFollowTheMakers) {
    const auto prefixesOf = [](const std::string& list) {
        loadKeys(element("GEV.DhcpVendorPrefixes", list));
        std::vector<std::uint32_t> prefixes(settings.dhcpVendorPrefixes.begin(),
                                            settings.dhcpVendorPrefixes.end());
        // Unused places in the fixed list hold kNoMacPrefix. Dropping them leaves the real
        // prefixes in their order.
        std::erase(prefixes, kNoMacPrefix);
        return prefixes;
    };
    // Eight prefixes are offered. The maker's own comes first and seven follow, so 020008 is
    // dropped.
    EXPECT_THAT(prefixesOf("020001 020002 020003 020004 020005 020006 020007 020008"),
                testing::ElementsAre(kMakerMacPrefix, 0x020001, 0x020002, 0x020003, 0x020004, 0x020005,
                                     0x020006, 0x020007));
    // Blanks, commas and line breaks separate the entries, and an entry may use colons or hyphens
    // but not both. "02:1A" is too short, "02:1A-2C" mixes separators, and "0x021A" and "02zz00"
    // aren't six hex digits, so two entries remain.
    EXPECT_THAT(prefixesOf("02:1a:2B, 02:1A 02:1A-2C 0x021A 02zz00,\n06-00-ff"),
                testing::ElementsAre(kMakerMacPrefix, 0x021A2B, 0x0600FF));
    // An empty list also clears the prefixes of the load before it.
    EXPECT_THAT(prefixesOf(""), testing::ElementsAre(kMakerMacPrefix));
}

} // namespace
} // namespace kelcam2
