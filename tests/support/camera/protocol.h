// How a test talks to camera_lab. A request is an operation and its arguments; the reply is an error
// text, empty on success, and the result. Both ends are x86-64, so plain data travels as it lies in memory.
#pragma once

#include <cstring>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "support/camera/types.h"
#include "support/camera/wire.h"

namespace kelcam2::test::cam {

inline constexpr std::uint16_t kLabPort = 3950;

enum class Operation : std::uint8_t {
    Close,
    // A connection has at most one camera.
    CreateCamera,
    Description,
    Peek,
    Poke,
    HoldByOtherHost,
    Vanish,
    Reappear,
    Inject,
    ClearFaults,
    ReleaseAnswers,
    Commands,
    ResendRequests,
    KeepAlives,
    EventAcknowledges,
    ClearLogs,
    ActionsTaken,
    SendEvent,
    SendRaw,
    ConfigureStream,
    Layout,
    TrailerPacketId,
    StopStreaming,
    SendImages,
    SendPartialImage,
    SendPackets,
    Counts,
    // The network.
    ChangeHostAddress,
    AddSecondAdapter,
    RemoveSecondAdapter,
    Send,
    StartTrickle,
    StopTrickles,
    Run,
    StartCapture,
    StopCapture,
};

// The members of the types that are not plain data. A binding stops compiling when its type gains one.
inline auto members(CameraOptions& value) {
    auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y] = value;
    return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y);
}
inline auto members(ReceivedCommand& value) {
    auto& [a, b, c, d, e, f, g, h] = value;
    return std::tie(a, b, c, d, e, f, g, h);
}
inline auto members(CameraEvent& value) {
    auto& [a, b, c, d, e] = value;
    return std::tie(a, b, c, d, e);
}
inline auto members(StrayDatagram& value) {
    auto& [a, b, c, d] = value;
    return std::tie(a, b, c, d);
}
template <class T>
requires std::is_same_v<T, ReceivedKeepAlive> || std::is_same_v<T, PartialImage> ||
    std::is_same_v<T, ShellResult>
auto members(T& value) {
    auto& [a, b] = value;
    return std::tie(a, b);
}

// Values are taken out in the order in which they were added.
class Message {
public:
    Message() = default;
    explicit Message(Buffer bytes) : bytes_(std::move(bytes)) {}

    const Buffer& bytes() const { return bytes_; }

    template <class T>
    void add(T value) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            append(bytes_, View(reinterpret_cast<const std::uint8_t*>(&value), sizeof value));
        } else if constexpr (requires { value.size(); }) {
            add(value.size());
            for (auto& element : value) {
                add(std::move(element));
            }
        } else {
            std::apply([this](auto&... member) { (add(std::move(member)), ...); }, members(value));
        }
    }

    template <class T>
    T take() {
        T value{};
        takeInto(value);
        return value;
    }

private:
    template <class T>
    void takeInto(T& value) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (bytes_.size() - taken_ < sizeof value) {
                throw std::runtime_error("the test and camera_lab were built from different sources");
            }
            std::memcpy(&value, &bytes_[taken_], sizeof value);
            taken_ += sizeof value;
        } else if constexpr (requires { value.size(); }) {
            value.resize(take<std::size_t>());
            for (auto& element : value) {
                takeInto(element);
            }
        } else {
            std::apply([this](auto&... member) { (takeInto(member), ...); }, members(value));
        }
    }

    Buffer bytes_;
    std::size_t taken_ = 0;
};

} // namespace kelcam2::test::cam
