// A test aid that throws chosen stream packets away, so that resends can be tried with a camera that
// loses nothing. Its rules come from a JSON file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kelcam2 {

class EvisionPacketDropper {
public:
    // Throws when the file cannot be read or is not a list of rules.
    explicit EvisionPacketDropper(const std::filesystem::path& file);

    bool drop(std::uint64_t blockId, std::uint64_t packetId);

    // What a rule asks of one of the two ids.
    struct IdFilter {
        std::uint64_t requiredBits = 0;
        std::uint64_t optionalBits = 0;
        std::uint64_t count = 0; // matches until the rule is used up; 0 for no limit
        bool wraps = false;      // the last of those is spared instead, and counting starts again
        std::uint64_t matched = 0;

        bool matches(std::uint64_t id) const;
        // Counts a match. True when it is the one that the count spares, which starts the count again.
        bool countMatchAndSpare();
    };

    struct DropRule {
        IdFilter block;
        IdFilter packet;
    };

private:
    std::vector<DropRule> rules_;
};

// The process-wide dropper, which all streams share.

// Reads "PacketDropper.json" in the folder, unless a dropper is loaded. Any failure leaves none.
void loadPacketDropper(const std::filesystem::path& folder);
void unloadPacketDropper();
bool isPacketDropperLoaded();

// False without a dropper. Takes a process-wide lock, so ask only while PacketDropperEnable is set.
bool shouldDropPacket(std::uint64_t blockId, std::uint64_t packetId);

} // namespace kelcam2
