// The control protocol's datagrams, as a camera reads and writes them.
#pragma once

#include <optional>

#include "support/camera/lab/socket.h"

namespace kelcam2::test::cam {

inline constexpr std::size_t kHeaderSize = 8;

// Nothing for a datagram that is no command, or not of the length it states.
std::optional<ReceivedCommand> parseCommand(Arrival arrival, std::uint32_t destination);
ReceivedResend parseResend(const ReceivedCommand& command);
std::uint64_t forcedMac(const ReceivedCommand& command);
// Nothing for a datagram of another size.
std::optional<ReceivedEventAcknowledge> parseEventAcknowledge(View bytes);

struct Answer {
    std::uint16_t status = kSuccess;
    std::uint16_t code = 0;
    std::uint16_t id = 0;
    Buffer payload{};

    Buffer bytes() const;
};

// The answer of a command that did nothing, with the payload that its kind always has.
Answer answerTo(const ReceivedCommand& command, std::uint16_t status);

Buffer eventMessage(const CameraEvent& event, std::uint16_t requestId);

} // namespace kelcam2::test::cam
