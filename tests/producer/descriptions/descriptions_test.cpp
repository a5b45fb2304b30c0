#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "producer/modules/stream/statistic_registers.h"
#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

namespace xml = boost::property_tree::xml_parser;
using Tree = boost::property_tree::ptree;
using Nodes = std::map<std::string, const Tree*>;

constexpr std::uint64_t kMacToForce = 0x40090000;
constexpr std::uint64_t kActionInterfaceIpAdd = 0x10250000;

// The elements that a kind of node may have, in the order that the GenApi schema demands.
std::vector<std::string> elementOrder(const std::string& kind) {
    const std::string number = "Value pValue Min pMin Max pMax Inc Unit Representation pSelected";
    const std::string anyRegister = "Address IntSwissKnife pAddress Length pLength AccessMode pPort Cachable";
    const std::map<std::string, std::string> elements{
        {"Category", "pFeature"},
        {"Integer", number},
        {"Float", number},
        {"Boolean", "pValue OnValue OffValue"},
        {"Command", "pValue CommandValue PollingTime"},
        {"Enumeration", "EnumEntry pValue"},
        {"EnumEntry", "Value"},
        {"Register", anyRegister},
        {"StringReg", anyRegister},
        {"IntReg", anyRegister + " Sign Endianess"},
        {"MaskedIntReg", anyRegister + " Bit Sign Endianess"},
        {"FloatReg", anyRegister + " Endianess"},
        {"IntSwissKnife", "pVariable Formula"},
        {"SwissKnife", "pVariable Formula"},
        {"Port", ""},
    };
    std::istringstream words(
        "<xmlattr> ToolTip Description DisplayName Visibility pIsImplemented pIsAvailable pIsLocked "
        "ImposedAccessMode " +
        elements.at(kind));
    return {std::istream_iterator<std::string>(words), {}};
}

// read_xml() lets a wrong closing tag and a bare ampersand pass.
void expectWellFormed(std::string text) {
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        EXPECT_THAT(text.substr(at, text.find(';', at) - at), testing::AnyOf("&amp", "&lt", "&gt", "&quot"));
    }
    namespace rapidxml = boost::property_tree::detail::rapidxml;
    const auto document = std::make_unique<rapidxml::xml_document<>>();
    EXPECT_NO_THROW(document->parse<rapidxml::parse_validate_closing_tags>(text.data()));
}

std::string nameOf(const Tree& node) {
    return node.get<std::string>("<xmlattr>.Name");
}

// Checks the order within a node, and notes it and the nodes inside it under their names.
void collect(const std::string& kind, const Tree& node, const std::string& name, Nodes& nodes) {
    EXPECT_TRUE(nodes.emplace(name, &node).second) << name << " is defined twice";
    const std::vector<std::string> order = elementOrder(kind);
    auto position = order.begin();
    for (const auto& [element, content] : node) {
        position = std::find(position, order.end(), element);
        ASSERT_NE(position, order.end()) << element << " is out of place in " << name;
        if (element == "EnumEntry") {
            collect(element, content, name + "_" + nameOf(content), nodes);
        } else if (element == "IntSwissKnife") {
            collect(element, content, nameOf(content), nodes);
        }
    }
}

void expectReferencesResolve(const Nodes& nodes) {
    EXPECT_TRUE(nodes.contains("Root"));
    for (const auto& [name, node] : nodes) {
        for (const auto& [element, content] : *node) {
            if (element.starts_with('p')) {
                EXPECT_TRUE(nodes.contains(content.data())) << name << " names " << content.data();
            }
        }
    }
}

// Adds the registers that a node's value comes from, by address: a category's features are followed, a
// feature's value and a formula's variables; what only decides whether a feature applies is not.
void addValueRegisters(const Nodes& nodes, const std::string& name,
                       std::map<std::uint64_t, std::string>& found) {
    const auto node = nodes.find(name);
    if (node == nodes.end()) {
        return; // expectReferencesResolve() tells of it
    }
    if (const auto formula = node->second->get_optional<std::string>("IntSwissKnife.Formula")) {
        found.emplace(std::stoull(*formula, nullptr, 0), name);
    }
    for (const auto& [element, content] : *node->second) {
        if (element == "pFeature" || element == "pValue" || element == "pVariable") {
            addValueRegisters(nodes, content.data(), found);
        }
    }
}

// The stream's statistics show every counter of its register table, and nothing else but these.
void expectStatisticsShowTheCounters(const Nodes& nodes) {
    // The statistics that are no counters: the reset command and two rates.
    constexpr std::uint64_t kNotCounters[] = {KELCAM2_DS_RESET, KELCAM2_DS_THROUGHPUT, KELCAM2_DS_BITRATE};
    std::map<std::uint64_t, std::string> shown;
    addValueRegisters(nodes, "StreamStatistic", shown);
    std::set<std::uint64_t> counted(std::begin(kNotCounters), std::end(kNotCounters));
    for (const StatisticRegister& row : kStatisticRegisters) {
        counted.insert(row.address);
        EXPECT_TRUE(shown.contains(row.address))
            << "No statistic feature shows the counter at 0x" << std::hex << row.address;
    }
    for (const auto& [address, name] : shown) {
        EXPECT_TRUE(counted.contains(address))
            << name << " is a statistic, but no row of the table counts it";
    }
}

// One module's registers, reached the way a GenApi implementation would.
struct Registers {
    const Consumer& consumer;
    PORT_HANDLE port;
    const Nodes& nodes;

    std::uint64_t valueOf(const std::string& name) const {
        const Tree& node = *nodes.at(name);
        std::uint64_t value = 0;
        size_t size = std::min(lengthOf(node), sizeof value);
        consumer.require(consumer.GCReadPort(port, addressOf(node), &value, &size), name.c_str());
        return value;
    }

    std::uint64_t addressOf(const Tree& node) const {
        const auto formula = node.get_optional<std::string>("IntSwissKnife.Formula");
        return formula ? std::stoull(*formula, nullptr, 0) : valueOf(node.get<std::string>("pAddress"));
    }

    size_t lengthOf(const Tree& node) const {
        const auto length = node.get_optional<size_t>("Length");
        return length ? *length : valueOf(node.get<std::string>("pLength"));
    }

    // A readable register answers, and what is writable takes its own value back, or zeros when it cannot
    // be read. Only a command that cannot be carried out in the test's state may refuse.
    void expectAnswer(const std::string& name, const Tree& node) const {
        const auto mode = node.get<std::string>("AccessMode");
        std::vector<char> value(lengthOf(node));
        size_t size = value.size();
        if (mode != "WO") {
            EXPECT_EQ(consumer.GCReadPort(port, addressOf(node), value.data(), &size), GC_ERR_SUCCESS)
                << consumer.lastError();
            EXPECT_EQ(size, value.size());
        }
        if (mode != "RO") {
            const auto refusal = kRefusedCommands.find(name);
            EXPECT_EQ(consumer.GCWritePort(port, addressOf(node), value.data(), &size),
                      refusal != kRefusedCommands.end() ? refusal->second : GC_ERR_SUCCESS)
                << mode << ", " << consumer.lastError();
        }
    }

    // The write-only registers of commands that the test's camera cannot carry out, and their refusals.
    inline static const std::map<std::string, GC_ERROR> kRefusedCommands{
        {"regGevCCPOverride", GC_ERR_ACCESS_DENIED}, // only a camera that has GevCCPOverrideAvailable
    };
};

using Descriptions = ConsumerTest;

TEST_F(Descriptions, AreValidAndEveryRegisterInThemAnswers) {
    const TestCamera camera;
    // Open for control, with a stream that does not acquire: so every writable register takes a write.
    DEV_HANDLE device = openDevice(camera);
    DS_HANDLE stream = openStream(device);
    BUFFER_HANDLE buffer = queueBuffers(stream, 1, camera.payloadSize()).front();
    // A ForceIP command that no camera answers takes many seconds. This one leaves the address as it is.
    write<std::uint64_t>(openInterface(), kMacToForce, camera.mac());
    // An action command goes out from the addresses in the system's list.
    write(openSystem(), kActionInterfaceIpAdd, cam::kHost);

    // Children first, because the commands of a parent disturb them.
    for (PORT_HANDLE port : {buffer, stream, device, openInterface(), openSystem()}) {
        const auto portName = info<std::string>(GCGetPortInfo, port, PORT_INFO_PORTNAME);
        SCOPED_TRACE(portName);
        std::istringstream source(description(port));
        expectWellFormed(source.str());
        Tree document;
        xml::read_xml(source, document, xml::no_comments | xml::trim_whitespace);

        Nodes nodes;
        for (const auto& [kind, node] : document.get_child("RegisterDescription")) {
            if (kind != "<xmlattr>") {
                collect(kind, node, nameOf(node), nodes);
            }
        }
        expectReferencesResolve(nodes);
        EXPECT_TRUE(nodes.contains(portName));
        if (port == stream) {
            expectStatisticsShowTheCounters(nodes);
        }

        for (const auto& [name, node] : nodes) {
            if (node->count("AccessMode") != 0) {
                SCOPED_TRACE(name);
                Registers{*this, port, nodes}.expectAnswer(name, *node);
            }
        }
    }
    EXPECT_EQ(GCCloseLib(), GC_ERR_SUCCESS);
}

} // namespace
} // namespace kelcam2::test
