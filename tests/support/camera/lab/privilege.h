// Who controls a camera, and until when. It is shown in the camera's registers.
#pragma once

#include "support/camera/lab/memory.h"
#include "support/camera/lab/system.h"

namespace kelcam2::test::cam {

class Privilege {
public:
    explicit Privilege(Memory& memory) : memory_(memory) {}

    bool held() const { return memory_.hasBits(kPrivilege, kExclusive | kControl); }
    bool heldBy(Peer host) const { return held() && host == holder_; }
    bool mayRead(Peer host) const { return heldBy(host) || !memory_.hasBits(kPrivilege, kExclusive); }

    // Whether the host may write this value to kPrivilege.
    bool mayChange(Peer host, std::uint32_t value) const;
    void change(Peer host, std::uint32_t value);

    // Any command of the holder is a heartbeat.
    void heardFrom(Peer host);
    bool expired() const;

    // A host that does not exist, and so needs no heartbeat.
    static constexpr Peer kOtherHost{ip(192, 0, 2, 99), 49999};

private:
    Memory& memory_;
    Peer holder_;
    Clock::time_point lastHeard_;
};

} // namespace kelcam2::test::cam
