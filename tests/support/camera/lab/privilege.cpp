#include "support/camera/lab/privilege.h"

namespace kelcam2::test::cam {

bool Privilege::mayChange(Peer host, std::uint32_t value) const {
    if (!held() || host == holder_) {
        return true;
    }
    const bool offered = memory_.hasBits(kControlCapability, kCanSwitchOver) &&
                         memory_.word(kPrivilege) == (kControl | kSwitchOverEnabled);
    return offered && (value & (kExclusive | kControl)) != 0 && value >> 16 == memory_.word(kSwitchOverKey);
}

void Privilege::change(Peer host, std::uint32_t value) {
    memory_.setWord(kPrivilege, value & (kExclusive | kControl | kSwitchOverEnabled));
    holder_ = held() ? host : Peer{};
    memory_.setWord(kPrimaryAddress, holder_.address);
    memory_.setWord(kPrimaryPort, holder_.port);
    lastHeard_ = Clock::now();
}

void Privilege::heardFrom(Peer host) {
    if (host == holder_) {
        lastHeard_ = Clock::now();
    }
}

bool Privilege::expired() const {
    const bool disabled = memory_.hasBits(kControlCapability, kCanDisableHeartbeat) &&
                          memory_.hasBits(kControlConfiguration, kHeartbeatDisabled);
    return held() && holder_ != kOtherHost && !disabled &&
           Clock::now() - lastHeard_ > std::chrono::milliseconds(memory_.word(kHeartbeatTimeout));
}

} // namespace kelcam2::test::cam
