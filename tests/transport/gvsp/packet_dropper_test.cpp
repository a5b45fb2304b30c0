/*
 * Checks which rule lists load, which packets the loaded rules drop, and when the handler consults
 * them. The rules and the enabling setting are global, so the tests unload and switch off again
 * what they turned on.
 */
#include "transport/gvsp/packet_dropper.h"

#include "support/temp_folder.h"
#include "transport/gvsp/handler_fixture.h"

namespace kelcam2::test {
namespace {

void loadRules(std::string_view json) {
    const TempFolder folder;
    writeFile(folder / "PacketDropper.json", json);
    // Unloading first keeps an earlier case's rules from being mistaken for the result of a failed
    // load. The rules must outlive the folder, which is gone on return.
    unloadPacketDropper();
    loadPacketDropper(folder.path());
}

TEST(PacketDropper, OnlyAListOfKnownKeysLoads) {
    loadPacketDropper(TempFolder().path());
    EXPECT_FALSE(isPacketDropperLoaded());
    for (const char* json :
         {"", "[{}", "{}", "[1]", R"([{"Note": 1}])", R"([{"blockid": 1}])", R"([{"Label": 1}])",
          R"([{"BlockID": 1.5}])", R"([{"BlockID": true}])", R"([{"PacketID_Count_WrapEnable": 1}])"}) {
        loadRules(json);
        EXPECT_FALSE(isPacketDropperLoaded()) << json;
    }
    loadRules(R"([{"Label": "a", "Description": "b", "my_COMMENT_2": [1]}])");
    EXPECT_TRUE(isPacketDropperLoaded());
    unloadPacketDropper();
}

TEST(PacketDropper, RulesMatchByBitsAndCountTheirMatches) {
    // An x for each of the packets 0 to 7 of block 5 that is dropped.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"([{"BlockID": 5, "PacketID": 1, "PacketID_Mask": 4}])", ".x...x.."},
        {R"([{"BlockID": 4, "PacketID_Mask": 7}])", "........"},
        {R"([{"BlockID_Mask": -1, "PacketID_Mask": 7, "PacketID_Count": 3}])", "xxx....."},
        {R"([{"BlockID": 5, "PacketID_Mask": 7, "BlockID_Count": 3, "BlockID_Count_WrapEnable": true}])",
         "xx.xx.xx"},
        {R"([{"BlockID": 5, "PacketID_Mask": 3, "PacketID_Count": 2, "PacketID_Count_WrapEnable": true},
             {"BlockID": 5, "PacketID_Mask": 7}])",
         "x.x.xxxx"},
    };
    // Bits set in a mask are not compared: packet 1 with mask 4 matches 1 and 5. A count of 3
    // drops three matches and no more, but with wrapping it lets each third match pass. The first
    // matching rule decides: in the last case packet 1 passes by the first rule's count, although
    // the second rule alone would drop it.
    for (const auto& [json, expected] : cases) {
        loadRules(json);
        std::string dropped;
        for (std::uint64_t id = 0; id < 8; ++id) {
            dropped += shouldDropPacket(5, id) ? 'x' : '.';
        }
        EXPECT_EQ(dropped, expected) << json;
    }
    unloadPacketDropper();
}

TEST(PacketDropper, TheHandlerAsksItOnlyWhileItIsEnabledAndLoaded) {
    HandlerRig rig;
    loadRules(R"([{"BlockID_Mask": 255, "PacketID": 3, "PacketID_Count": 1}])");
    rig.sendBlock(1);
    settings.packetDropperEnable = true;
    rig.sendBlock(2);
    unloadPacketDropper();
    rig.sendBlock(3);
    settings.packetDropperEnable = false;
    // Only block 2 loses its packet 3, so 3 * 12 - 1 = 35 packets succeed.
    EXPECT_EQ(rig.takeRequests().at(0), (RecordedRequest{2, 3, 3}));
    EXPECT_EQ(rig.count(PacketStatusSuccess), 35U);
}

} // namespace
} // namespace kelcam2::test
