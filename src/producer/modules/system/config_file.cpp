/*
 * Finds the XML configuration file in a folder and loads it into the process-wide settings.
 * locateConfigFile opens the file and passes it to loadConfigFile, which reads the whole text, has
 * NestingScan measure how deep its elements nest, and only then runs Boost's recursive parser.
 * readSettings takes the tree apart by groups of keys through Section, where a missing or
 * malformed number becomes that key's default. A file that is absent, nests too deeply or does not
 * parse leaves the settings as they were.
 */
#include "producer/modules/system/config_file.h"

#include <algorithm>
#include <array>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <charconv>
#include <fstream>
#include <locale>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>
#include <utility>

#include "settings/settings.h"
#include "trace/trace.h"
#include "transport/gvsp/packet_dropper.h"

namespace kelcam2 {
namespace {

constexpr const char* kConfigFileName = "ksysgige.xml";

// The parser recurses once for every level of nesting, with some 450 bytes of the consumer's stack. This
// keeps it below a fifth of the usual megabyte; a file with every key nests four deep.
constexpr int kDeepestNesting = 400;

using Tree = boost::property_tree::ptree;

// In the host's locale a point may separate thousands.
std::istringstream reading(const std::string& text) {
    std::istringstream stream(text);
    // A new stream starts with the global locale, which the host program may have set.
    stream.imbue(std::locale::classic());
    return stream;
}

// The keys below one element.
class Section {
public:
    // The prefix is put before the key as it stands, so keys read with a prefix start with their
    // own dot. The tree is held by reference and must outlive the section.
    Section(const Tree& tree, std::string prefix) : tree_(tree), prefix_(std::move(prefix)) {}

    // An element that exists but is empty gives an empty string, not nullopt.
    std::optional<std::string> text(const char* key) const {
        const auto value = tree_.get_optional<std::string>(prefix_ + key);
        return value ? std::optional(*value) : std::nullopt;
    }

    // Anything but a whole number that fits 32 bits without a sign gives the default.
    std::uint32_t number(const char* key, std::uint32_t fallback) const {
        // A missing key reads as empty text, from which no number can be taken, so it ends in the
        // fallback as well.
        std::istringstream words = reading(text(key).value_or(""));
        // Wider than the result and signed, so that -1 or 4294967296 is seen as out of range.
        // Reading straight into 32 bits without a sign would turn -1 into 4294967295.
        std::int64_t value = 0;
        char more = 0;
        // The second read skips blanks and must find nothing: "42 " passes, while "42x" and "4.2"
        // do not.
        const bool whole = words >> value && !(words >> more);
        return whole && std::in_range<std::uint32_t>(value) ? static_cast<std::uint32_t>(value) : fallback;
    }

private:
    const Tree& tree_;
    std::string prefix_;
};

// A key whose value is stored as it is read.
struct PlainKey {
    const char* name;
    std::uint32_t fallback;
    // A pointer to a member, so the tables can be constants and are applied to the settings object
    // when read.
    Settings::Number Settings::*setting;
};

// The names begin with a dot because they follow the prefix of the chosen resend section.
constexpr PlainKey kResendKeys[] = {
    {".MaxResendsPerPacket", 3, &Settings::maxResendsPerPacket},
    {".ResendRetryThreshold", 20, &Settings::resendRetryThreshold},
    {".ResendHostTimeout", 1000, &Settings::resendHostTimeout},
    {".MaxResendsPerImage", 500, &Settings::maxResendsPerImage},
    {".FirstResendWaitPackets", 0, &Settings::firstResendWaitPackets},
    {".FirstResendWaitPacketsDualLink", 20, &Settings::firstResendWaitPacketsDualLink},
    {".FirstResendWaitTime", 150, &Settings::firstResendWaitTime},
    {".NextResendWaitPackets", 20, &Settings::nextResendWaitPackets},
    {".NextResendWaitPacketsDualLink", 20, &Settings::nextResendWaitPacketsDualLink},
    {".NextResendWaitTime", 100, &Settings::nextResendWaitTime},
};

// Full paths, read through the section whose prefix is empty.
constexpr PlainKey kStreamKeys[] = {
    {"ConfigFile.GEV.DeviceStreamChannelPacketSizeFix", 0, &Settings::deviceStreamChannelPacketSizeFix},
    {"ConfigFile.GEV.StreamChannelSendInterval", 30, &Settings::streamChannelSendInterval},
    {"ConfigFile.GEV.MessageChannelSendInterval", 30, &Settings::messageChannelSendInterval},
};

// The old key set gives a socket size as an exponent of two, the new one in bytes.
struct SocketSizeKey {
    const char* oldName;
    const char* newName;
    // Serves both key sets: 25 stands for 33'554'432 bytes and 21 for 2'097'152.
    std::uint32_t fallbackExponent;
    Settings::Size Settings::*setting;
};

constexpr SocketSizeKey kSocketSizeKeys[] = {
    {"ConfigFile.GEV.StreamSocketBufferSize", "ConfigFile.GEV.StreamSocketSize", 25,
     &Settings::streamSocketSize},
    {"ConfigFile.GEV.ControlSocketBufferSize", "ConfigFile.GEV.ControlSocketSize", 21,
     &Settings::controlSocketSize},
    {"ConfigFile.GEV.MessageStreamSocketBufferSize", "ConfigFile.GEV.MessageSocketSize", 21,
     &Settings::messageSocketSize},
};

// Each listed setting is written, so a key that the file lacks resets its setting to the default
// instead of leaving it.
void readPlainKeys(const Section& section, std::span<const PlainKey> keys) {
    for (const PlainKey& key : keys) {
        settings.*key.setting = section.number(key.name, key.fallback);
    }
}

// Each of the four numbers is compared on its own, so 3.0.0.0 is not new enough.
bool usesNewKeys(const std::string& fileVersion) {
    constexpr std::array kFirstNewVersion{2, 9, 0, 0};
    std::istringstream numbers = reading(fileVersion);
    return std::ranges::all_of(kFirstNewVersion, [&numbers](int least) {
        int number = 0;
        numbers >> number;
        if (numbers.get() != '.') {
            numbers.setstate(std::ios::failbit);
        }
        return number >= least;
    });
}

void readKeySet(const Section& file, const Section& resend, bool newKeys) {
    constexpr std::uint32_t kDefaultEntries = 25;
    constexpr std::uint32_t kDefaultReceiveTimeoutMs = 50;
    constexpr std::uint32_t kWordBits = 32;
    // The two sets also spell these names differently; a name from the other set is not looked
    // for.
    const char* entriesKey = newKeys ? ".ThroughputCalculationEntries" : ".ThroughputCalculationEntrys";
    const char* timeoutKey = newKeys ? ".StreamChannelReceiveTimeout" : ".SocketReadTimeout";
    // The fallback covers a missing key, and the maximum covers a 0 written in the file.
    settings.throughputCalculationEntries = std::max(resend.number(entriesKey, kDefaultEntries), 1U);
    settings.streamChannelReceiveTimeout = std::max(resend.number(timeoutKey, kDefaultReceiveTimeoutMs), 1U);
    for (const SocketSizeKey& key : kSocketSizeKeys) {
        // An old exponent is taken modulo 32, because shifting a 32-bit value by 32 or more is
        // undefined: 33 gives 1U << 1, which is 2 bytes. clampSocketSize has the last word on
        // either form.
        const std::uint32_t bytes = newKeys
                                        ? file.number(key.newName, 1U << key.fallbackExponent)
                                        : 1U << (file.number(key.oldName, key.fallbackExponent) % kWordBits);
        settings.*key.setting = clampSocketSize(bytes);
    }
}

// Where a setting has two keys, the outer one wins.
void readControlKeys(const Section& file) {
    constexpr std::uint32_t kDefaultRetries = 3;
    setControlChannelTimeout(file.number("ConfigFile.GVCP.ControlChannelTimeout", 0));
    // The inner key also counts when the outer one is present but not a usable number; after both
    // comes kDefaultRetries.
    setControlChannelRetries(
        file.number("ConfigFile.GVCP.ControlChannelRetrys",
                    file.number("ConfigFile.GVCP.ControlChannelRetries", kDefaultRetries)));
    // Only 1 turns locking on. A missing key counts as 1, but any other number, such as 2, turns
    // it off.
    setUseControlChannelLocking(file.number("ConfigFile.GVCP.UseControlChannelLocking", 1) == 1);
}

void readStreamKeys(const Section& file) {
    constexpr std::uint32_t kDefaultLargestPacket = 9000;
    constexpr std::uint32_t kFewestDriverBuffers = 10;
    constexpr std::uint32_t kDefaultDriverBuffers = 5000;
    constexpr std::uint32_t kMostDriverBuffers = 100'000;
    settings.deviceStreamChannelPacketSizeMax =
        file.number("ConfigFile.GEV.DeviceStreamChannelPacketSizeMax",
                    file.number("ConfigFile.GEV.GevSCPSMaxPacketSize", kDefaultLargestPacket));
    const std::uint32_t buffers =
        file.number("ConfigFile.GEV.FilterDriverBufferCount", kDefaultDriverBuffers);
    // A count outside the range gives the default, not the nearest limit: 9 and 100'001 both
    // become 5000, while 10 and 100'000 are kept.
    settings.filterDriverBufferCount =
        buffers >= kFewestDriverBuffers && buffers <= kMostDriverBuffers ? buffers : kDefaultDriverBuffers;
    readPlainKeys(file, kStreamKeys);
    settings.testDataDebugOutput = file.number("ConfigFile.Internal.TestDataDebugOutput", 0) > 0;
    setIncreaseThreadPriority(file.number("ConfigFile.SYSTEM.IncreaseThreadPriority", 0));
    setIncreasePriorityClass(file.number("ConfigFile.SYSTEM.IncreasePriorityClass", 0));
}

// "02:1A:2B", "02-1A-2B" or "021A2B".
std::optional<std::uint32_t> parseMacPrefix(std::string entry) {
    constexpr std::size_t kDigits = 6;
    constexpr std::size_t kFirstSeparator = 2;
    constexpr std::size_t kSecondSeparator = 5;
    // Both separators must be the same character, so "02:1A-2B" is refused.
    if (entry.size() == kDigits + 2 && entry[kFirstSeparator] == entry[kSecondSeparator] &&
        (entry[kFirstSeparator] == ':' || entry[kFirstSeparator] == '-')) {
        // The later separator goes first, so that the index of the earlier one still holds.
        entry.erase(kSecondSeparator, 1).erase(kFirstSeparator, 1);
    }
    std::uint32_t prefix = 0;
    // Taken after the separators are erased, since that shortens the text.
    const char* end = entry.data() + entry.size();
    // from_chars stops at the first character that is no hexadecimal digit, so reaching the end
    // proves all six are digits. Six of them take 24 bits and cannot overflow.
    const bool valid = entry.size() == kDigits && std::from_chars(entry.data(), end, prefix, 16).ptr == end;
    return valid ? std::optional(prefix) : std::nullopt;
}

// The entries are set apart by blanks or commas, and follow the maker's own prefix.
void readDhcpVendorPrefixes(const Section& file) {
    std::string list = file.text("ConfigFile.GEV.DhcpVendorPrefixes").value_or("");
    // Extraction splits at blanks, so turning commas into blanks lets both separate the entries.
    std::ranges::replace(list, ',', ' ');
    std::istringstream entries(list);
    // Slot 0 is skipped and keeps its value. Entries left over once the slots are full are
    // ignored.
    for (Settings::Number& slot : std::span(settings.dhcpVendorPrefixes).subspan(1)) {
        std::optional<std::uint32_t> prefix;
        // A malformed entry is passed over without using up a slot: "xyz, 021A2B" puts 021A2B in
        // the first free one.
        for (std::string entry; !prefix && entries >> entry;) {
            prefix = parseMacPrefix(entry);
        }
        // Slots without an entry are emptied, so nothing remains from an earlier load.
        slot = prefix.value_or(kNoMacPrefix);
    }
}

void readSettings(const Tree& tree) {
    const Section file(tree, "");
    const auto fileVersion = file.text("ConfigFile.FileVersion");
    if (fileVersion) {
        traceInfo("TLOpen; XML file version:%s", *fileVersion);
    }
    // The number picks the section to read: 2 leads to ConfigFile.Resend.Version2, and a missing
    // number to Version1. If the file has no such section, its keys all take their defaults.
    const std::string resendVersion = "Version" + std::to_string(file.number("ConfigFile.Resend.Version", 1));
    const Section resend(tree, "ConfigFile.Resend." + resendVersion);
    // A file without a version is read with the old key set.
    readKeySet(file, resend, usesNewKeys(fileVersion.value_or("")));
    traceInfo("TLOpen; XML used resend version: %s", resendVersion);
    readPlainKeys(resend, kResendKeys);
    // With no packet dropper loaded, the setting is left as it is, whatever the file says.
    if (isPacketDropperLoaded()) {
        settings.packetDropperEnable = resend.number(".PacketDropperEnable", 0) != 0;
    }
    readControlKeys(file);
    readStreamKeys(file);
    readDhcpVendorPrefixes(file);
}

// How deep the elements nest, read by the parser's own rules so that it cannot reach further: the text
// ends at a NUL, a name runs to a blank, '/', '>' or '?', and comments, character data sections, the
// declaration, processing instructions and the document type hold no elements. Nothing after a tag that
// the parser refuses counts, since the parser stops there.
class NestingScan {
public:
    // Without a NUL, find gives npos and the whole text is kept. The scan holds a view, so the
    // text must outlive it.
    explicit NestingScan(std::string_view xml) : rest_(xml.substr(0, xml.find('\0'))) {}

    int deepest() {
        // Ends when no '<' is left or readMarkup returns false, which marks where the parser would
        // stop.
        while (skipTo('<') && readMarkup()) {
        }
        return deepest_;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameCharacter(char c) { return !isBlank(c) && c != '/' && c != '>' && c != '?'; }
    static bool isAttributeNameCharacter(char c) {
        return isNameCharacter(c) && c != '!' && c != '<' && c != '=';
    }

    // Expects '<' at the front. The longer openings must be tried before "<!" and "<", which would
    // match them too.
    bool readMarkup() {
        if (take("</")) {
            // Kept at 0 or above, so that stray closing tags cannot make later elements count as
            // less deep than they are.
            depth_ = std::max(depth_ - 1, 0);
            return skipPast(">");
        }
        if (take("<?")) {
            return skipPast("?>");
        }
        if (take("<!--")) {
            return skipPast("-->");
        }
        if (take("<![CDATA[")) {
            return skipPast("]]>");
        }
        if (constexpr std::string_view kDocumentType = "<!DOCTYPE"; rest_.starts_with(kDocumentType) &&
                                                                    rest_.size() > kDocumentType.size() &&
                                                                    isBlank(rest_[kDocumentType.size()])) {
            return skipDocumentType();
        }
        if (take("<!")) {
            return skipPast(">");
        }
        take("<");
        return readElementTag();
    }

    bool readElementTag() {
        if (skipWhile(isNameCharacter) == 0) {
            return false;
        }
        skipWhile(isBlank);
        // Attributes are walked one by one because a quoted value may hold '>' or "/>", which do
        // not end the tag.
        while (!rest_.empty() && isAttributeNameCharacter(rest_.front())) {
            skipWhile(isAttributeNameCharacter);
            skipWhile(isBlank);
            if (!take("=")) {
                return false;
            }
            skipWhile(isBlank);
            // At the end of the text substr gives an empty view, which matches neither quote,
            // where front() would be undefined. The same view then serves as the closing mark to
            // look for.
            const std::string_view quote = rest_.substr(0, 1);
            if (quote != "\"" && quote != "'") {
                return false;
            }
            rest_.remove_prefix(1);
            if (!skipPast(quote)) {
                return false;
            }
            skipWhile(isBlank);
        }
        // Counts the element before its end is checked, so self-closing ones are included. In
        // "<a><b/></a>", a gives 1 and b gives 2, though b never raises depth_.
        deepest_ = std::max(deepest_, depth_ + 1);
        if (take("/>")) {
            return true;
        }
        if (!take(">")) {
            return false;
        }
        ++depth_;
        return true;
    }

    // Brackets hold the internal subset, in which a '>' does not end the document type.
    bool skipDocumentType() {
        int brackets = 0;
        for (; !rest_.empty(); rest_.remove_prefix(1)) {
            const char c = rest_.front();
            if (c == '>' && brackets == 0) {
                rest_.remove_prefix(1);
                return true;
            }
            if (c == '[') {
                ++brackets;
            } else if (c == ']' && brackets > 0) {
                --brackets;
            }
        }
        // The text ended inside the document type, so the scan stops.
        return false;
    }

    // Moves on only when the text matches, so that callers can try one opening after another from
    // the same place.
    bool take(std::string_view text) {
        const bool found = rest_.starts_with(text);
        if (found) {
            rest_.remove_prefix(text.size());
        }
        return found;
    }
    bool skipTo(char c) {
        // When the character is not found, find gives npos and the minimum drops all that is left.
        rest_.remove_prefix(std::min(rest_.find(c), rest_.size()));
        return !rest_.empty();
    }
    bool skipPast(std::string_view end) {
        const std::size_t at = rest_.find(end);
        // A missing end mark uses up the rest and returns false, which ends the scan.
        rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + end.size());
        return at != std::string_view::npos;
    }
    std::size_t skipWhile(bool (*matches)(char)) {
        const auto end = std::ranges::find_if_not(rest_, matches);
        const auto count = static_cast<std::size_t>(end - rest_.begin());
        rest_.remove_prefix(count);
        return count;
    }

    // What is still to be read. Steps only ever remove from its front, so the scan comes to an
    // end.
    std::string_view rest_;
    int depth_ = 0;
    int deepest_ = 0;
};

} // namespace

void locateConfigFile(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kConfigFileName;
    // With the error code exists does not throw, and a failed check counts as no file.
    if (std::error_code ignored; !std::filesystem::exists(path, ignored)) {
        traceWarning("TLOpen; XML file %s not available", kConfigFileName);
        return;
    }
    // A file that exists but cannot be opened is passed over without a warning.
    if (std::ifstream file(path, std::ios::binary); file) {
        loadConfigFile(file);
    }
}

void loadConfigFile(std::istream& file) {
    try {
        // Read whole, because the text is gone through twice: by the scan and then by the parser.
        const std::string xml(std::istreambuf_iterator<char>(file), {});
        // Must come before read_xml: running out of stack is not an exception, so the handler
        // below could not catch it. A depth of 400 still passes; 401 does not.
        if (NestingScan(xml).deepest() > kDeepestNesting) {
            traceWarning("TLOpen; XML file %s ignored: its elements nest deeper than %d", kConfigFileName,
                         kDeepestNesting);
            return;
        }
        std::istringstream text(xml);
        Tree tree;
        // Throws on malformed XML, at a point where no setting has changed yet.
        boost::property_tree::read_xml(text, tree);
        readSettings(tree);
    } catch (const std::exception&) {
        // TLOpen succeeds whatever the file holds.
    }
}

} // namespace kelcam2
