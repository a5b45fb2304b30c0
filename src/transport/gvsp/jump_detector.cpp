#include "transport/gvsp/jump_detector.h"

#include "transport/gvsp/block_window.h"

namespace kelcam2 {

bool JumpDetector::hold(std::uint64_t blockId, Bytes datagram) {
    const bool continues = blockId >= firstBlockId_ && blockId - firstBlockId_ <= BlockWindow::kLongestGap;
    if (count_ == 0 || count_ == kProof || !continues) {
        count_ = 0;
        firstBlockId_ = blockId;
    }
    held_[count_].assign(datagram.begin(), datagram.end());
    return ++count_ == kProof;
}

} // namespace kelcam2
