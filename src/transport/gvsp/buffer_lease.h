// The packet resend handler's hold on a buffer. However a block ends, its buffer comes back: it is either
// handed over or, when the lease goes, requeued.
#pragma once

#include <utility>

#include "transport/gvsp/block.h"

namespace kelcam2 {

class BufferLease {
public:
    // The buffer has just become Acquiring.
    explicit BufferLease(EvisionBlock& buffer) : buffer_(&buffer), number_(++buffer.leaseCount_) {}
    BufferLease(BufferLease&& other) noexcept
        : buffer_(std::exchange(other.buffer_, nullptr)), number_(other.number_) {}
    BufferLease& operator=(BufferLease&&) = delete;
    ~BufferLease() { release(BufferState::Queued); }

    // False once the data stream has taken the buffer away, also when a newer block holds it by now.
    bool isHeld() const {
        return buffer_ != nullptr && buffer_->getState() == BufferState::Acquiring &&
               buffer_->leaseCount_ == number_;
    }

    EvisionBlock& buffer() const { return *buffer_; }

    // False, and no change, when the buffer is no longer held.
    bool release(BufferState next) {
        const bool released = isHeld() && buffer_->compareAndSetState(BufferState::Acquiring, next);
        buffer_ = nullptr;
        return released;
    }

private:
    EvisionBlock* buffer_;
    std::uint32_t number_;
};

} // namespace kelcam2
