#include "transport/gvsp/packet_dropper.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/lifetime.h"
#include "platform/module_path.h"

namespace kelcam2 {

namespace {

using Json = nlohmann::json;

[[noreturn]] void refuseRule() {
    throw std::runtime_error("json parse error in EvisionPacketDropper::readAddress()");
}

bool isComment(std::string key) {
    for (char& letter : key) {
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
    }
    return key.find("comment") != std::string::npos;
}

std::uint64_t readInteger(const Json& value) {
    if (!value.is_number_integer()) {
        refuseRule();
    }
    return value.get<std::uint64_t>();
}

// False when the key is not one of the four that begin with the name.
bool readFilterKey(EvisionPacketDropper::IdFilter& filter, const std::string& name, const std::string& key,
                   const Json& value) {
    if (key == name) {
        filter.requiredBits = readInteger(value);
    } else if (key == name + "_Mask") {
        filter.optionalBits = readInteger(value);
    } else if (key == name + "_Count") {
        filter.count = readInteger(value);
    } else if (key == name + "_Count_WrapEnable") {
        filter.wraps = value.get<bool>();
    } else {
        return false;
    }
    return true;
}

EvisionPacketDropper::DropRule readAddress(const Json& object) {
    EvisionPacketDropper::DropRule rule;
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
        const bool isFreeText = (key == "Label" || key == "Description") && value.is_string();
        if (!isFreeText && !isComment(key) && !readFilterKey(rule.block, "BlockID", key, value) &&
            !readFilterKey(rule.packet, "PacketID", key, value)) {
            refuseRule();
        }
    }
    return rule;
}

struct SharedDropper {
    std::mutex mutex; // guards the dropper and the counts in its rules
    std::optional<EvisionPacketDropper> dropper;
};

SharedDropper& shared() {
    static platform::ProcessWide<SharedDropper> instance;
    return *instance;
}

} // namespace

bool EvisionPacketDropper::IdFilter::matches(std::uint64_t id) const {
    const bool usedUp = count != 0 && matched == count;
    return !usedUp && (id & requiredBits) == requiredBits && (id & ~(requiredBits | optionalBits)) == 0;
}

bool EvisionPacketDropper::IdFilter::countMatchAndSpare() {
    if (count == 0 || ++matched < count || !wraps) {
        return false;
    }
    matched = 0;
    return true;
}

EvisionPacketDropper::EvisionPacketDropper(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(file)) {
        throw std::runtime_error("Not exist File: " + platform::pathToText(file));
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("Open failed File: " + platform::pathToText(file));
    }
    const Json document = Json::parse(stream);
    for (const Json& object : document.get_ref<const Json::array_t&>()) {
        rules_.push_back(readAddress(object));
    }
}

bool EvisionPacketDropper::drop(std::uint64_t blockId, std::uint64_t packetId) {
    bool dropped = false;
    for (DropRule& rule : rules_) {
        if (rule.block.matches(blockId) && rule.packet.matches(packetId)) {
            if (rule.block.countMatchAndSpare() || rule.packet.countMatchAndSpare()) {
                break;
            }
            dropped = true;
        }
    }
    return dropped;
}

void loadPacketDropper(const std::filesystem::path& folder) {
    const std::lock_guard lock(shared().mutex);
    if (shared().dropper) {
        return;
    }
    try {
        shared().dropper.emplace(folder / "PacketDropper.json");
    } catch (const std::exception&) {
        // Having no such file is the ordinary case, and a broken one counts as none.
    }
}

void unloadPacketDropper() {
    const std::lock_guard lock(shared().mutex);
    shared().dropper.reset();
}

bool isPacketDropperLoaded() {
    const std::lock_guard lock(shared().mutex);
    return shared().dropper.has_value();
}

bool shouldDropPacket(std::uint64_t blockId, std::uint64_t packetId) {
    const std::lock_guard lock(shared().mutex);
    return shared().dropper && shared().dropper->drop(blockId, packetId);
}

} // namespace kelcam2
