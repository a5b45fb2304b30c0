// The faults that a test has ordered, and what they make of an answer.
#pragma once

#include "support/camera/lab/gvcp.h"

namespace kelcam2::test::cam {

struct Transmission {
    enum class Source { Camera, OtherAddress, OtherPort };

    Buffer bytes;
    std::chrono::milliseconds delay{};
    Source source = Source::Camera;
    bool repeats = false; // after the same delay, for ever
    bool held = false;    // until the test releases it, and then at once
};

class Faults {
public:
    void add(const AnswerFault& fault) { faults_.push_back(fault); }
    void clear() { faults_.clear(); }

    // The fault that befalls this command, which uses it up by one.
    std::optional<AnswerFault> take(const ReceivedCommand& command);

private:
    std::vector<AnswerFault> faults_;
};

// What goes on the wire in place of the answer.
std::vector<Transmission> distort(Answer answer, const AnswerFault& fault);

} // namespace kelcam2::test::cam
