#include "support/camera/lab/faults.h"

namespace kelcam2::test::cam {
namespace {

bool matches(const AnswerFault& fault, const ReceivedCommand& command) {
    const bool deaf = fault.kind == Fault::LoseCommand && fault.count == kAlways;
    return fault.count > 0 && (deaf || (command.flags & kWantsAcknowledge) != 0) &&
           (!fault.opcode || *fault.opcode == command.opcode) &&
           (!fault.address || std::ranges::count(command.addresses, *fault.address) != 0);
}

// Far from the ids that the host is using.
Answer underOtherId(Answer answer) {
    answer.id ^= 0x8000;
    return answer;
}

Answer pendingFor(const Answer& answer, const AnswerFault& fault) {
    Answer pending{kSuccess, kPendingAck, answer.id};
    append<std::uint32_t>(pending.payload, fault.announced.count());
    return pending;
}

Buffer resized(Buffer bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

} // namespace

std::optional<AnswerFault> Faults::take(const ReceivedCommand& command) {
    for (AnswerFault& fault : faults_) {
        if (!matches(fault, command)) {
            continue;
        }
        if (fault.after > 0) {
            --fault.after;
            continue;
        }
        fault.count -= fault.count == kAlways ? 0 : 1;
        return fault;
    }
    return {};
}

std::vector<Transmission> distort(Answer answer, const AnswerFault& fault) {
    const Transmission prompt{answer.bytes()};
    const Transmission late{answer.bytes(), fault.delay};
    switch (fault.kind) {
    case Fault::LoseCommand:
    case Fault::LoseAnswer:
        return {};
    case Fault::Refuse:
        return {prompt};
    case Fault::Delay:
        return {late};
    case Fault::Repeat:
        return {prompt, prompt};
    case Fault::StaleAnswerFirst:
        answer.status = fault.status;
        return {{underOtherId(answer).bytes()}, prompt};
    case Fault::WrongAnswerCode:
        answer.code = (answer.code == kReadReg + 1 ? kWriteReg : kReadReg) + 1;
        return {{answer.bytes()}};
    case Fault::Truncate:
        return {{resized(answer.bytes(), fault.size)}};
    case Fault::Shorten:
        answer.payload.resize(std::max<std::size_t>(fault.size, kHeaderSize) - kHeaderSize);
        return {{resized(answer.bytes(), fault.size)}};
    case Fault::Pending:
        return {{pendingFor(answer, fault).bytes()}, late};
    case Fault::PendingUnderOtherId:
        return {{underOtherId(pendingFor(answer, fault)).bytes()}, late};
    case Fault::TruncatedPending:
        return {{resized(pendingFor(answer, fault).bytes(), fault.size)}, late};
    case Fault::FromOtherAddress:
        return {{.bytes = answer.bytes(), .source = Transmission::Source::OtherAddress}};
    case Fault::FromOtherPort:
        return {{.bytes = answer.bytes(), .source = Transmission::Source::OtherPort}};
    case Fault::Trickle:
        return {{.bytes = underOtherId(answer).bytes(), .delay = fault.delay, .repeats = true}};
    case Fault::Hold:
        return {{.bytes = answer.bytes(), .held = true}};
    }
    return {};
}

} // namespace kelcam2::test::cam
