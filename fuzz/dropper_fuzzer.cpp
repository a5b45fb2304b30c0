// The packet dropper's file, and the rules that come of it at work.
#include "harness.h"
#include "support/temp_folder.h"
#include "transport/gvsp/packet_dropper.h"

namespace kelcam2::fuzz {
namespace {

void load(std::string_view text) {
    // Static, so one folder serves every input of the process.
    static const test::TempFolder folder;
    const auto file = folder / "PacketDropper.json";
    test::writeFile(file, text);
    loadPacketDropper(folder.path());
    std::filesystem::remove(file); // overwriting it would wait for the disk

    // Small ids, the 16-bit maximum and the 64-bit maximum, tried in all 36 pairs. After a file
    // that was loaded, either answer passes; after a refused one, no pair may be dropped.
    constexpr std::uint64_t kIds[] = {0, 1, 2, 3, 0xFFFF, ~std::uint64_t{0}};
    for (const std::uint64_t blockId : kIds) {
        for (const std::uint64_t packetId : kIds) {
            require(!shouldDropPacket(blockId, packetId) || isPacketDropperLoaded(),
                    "a refused file drops packets");
        }
    }
    // The rules outlive the call that loads them, and would otherwise still be there for the next
    // input.
    unloadPacketDropper();
}

} // namespace
} // namespace kelcam2::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    using namespace kelcam2::fuzz;
    constexpr std::size_t kDepth = 50'000;
    load(nested("[", "]", kDepth));
    // Without closing brackets the text breaks off at its deepest point, so the parser must also
    // give up from there.
    load(nested(R"({"a":)", "", kDepth));
    for (const std::string key : {"Comment", "BlockID", "BlockID_Count_WrapEnable"}) {
        load("[{\"" + key + "\":" + nested("[", "]", kDepth) + "}]");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelcam2::fuzz::load(kelcam2::fuzz::asText(data, size));
    return 0;
}
