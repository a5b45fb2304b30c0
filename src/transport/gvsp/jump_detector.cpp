#include "transport/gvsp/jump_detector.h"

#include "transport/gvsp/block_window.h"

namespace kelcam2 {

std::size_t JumpDetector::hold(std::uint64_t blockId, Bytes datagram) {
    const bool continues = blockId >= firstBlockId_ && blockId - firstBlockId_ <= BlockWindow::kLongestGap;
    const std::size_t letGo = continues && !isBorneOut() ? 0 : forget();
    if (count_ == 0) {
        firstBlockId_ = blockId;
    }
    held_[count_].assign(datagram.begin(), datagram.end());
    ++count_;
    return letGo;
}

} // namespace kelcam2
