// The one mechanism behind all five module ports: a table from address to register. Values are
// little-endian.
//
//     {0x100A1000, setting(settings.streamChannelSendInterval)},
//     {0x100D0000, readOnly([this] { return interfaceCount(); })},
//
// A getter returns the value: a text is served with its NUL, a bool or an enumeration as four bytes,
// any other number with its own width. One that can fail takes a PortRead and returns a GC_ERROR.
// A setter takes the value and returns nothing or a GC_ERROR.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "producer/core/return_param.h"

namespace kelcam2 {

// The consumer's side of one read. Neither pointer is null.
struct PortRead {
    void* buffer;
    size_t* size;

    template <class T>
    [[nodiscard]] GC_ERROR answer(const T& value) const {
        if constexpr (std::is_same_v<T, Bytes>) {
            return copyReturnBuffer(buffer, size, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return answer(textBytes({value.c_str(), value.size() + 1}));
        } else if constexpr (std::is_same_v<T, bool> || std::is_enum_v<T>) {
            return answer(static_cast<std::uint32_t>(value));
        } else {
            static_assert(std::is_arithmetic_v<T>);
            return answer(bytesOf(value));
        }
    }
};

// The value of the register that tells a text register's length.
inline std::uint32_t lengthWithNul(std::string_view text) {
    return static_cast<std::uint32_t>(text.size() + 1);
}

// Without a reader or a writer the address is unknown to that direction.
struct Register {
    std::function<GC_ERROR(PortRead)> read;
    std::function<GC_ERROR(Bytes)> write;
    bool writeProtected = false; // a write is refused as "not writable"
};

using RegisterTable = std::map<std::uint64_t, Register>;

namespace detail {

template <class Getter>
auto reader(Getter get) {
    if constexpr (std::is_invocable_v<Getter, PortRead>) {
        return get;
    } else {
        return [get](PortRead read) { return read.answer(get()); };
    }
}

// A shorter write is extended with zeros, a longer one is cut.
template <class T, class Setter>
auto writer(Setter set) {
    return [set](Bytes written) -> GC_ERROR {
        T value{};
        std::memcpy(&value, written.data(), std::min(written.size(), sizeof(T)));
        if constexpr (std::is_void_v<decltype(set(value))>) {
            set(value);
            return GC_ERR_SUCCESS;
        } else {
            return set(value);
        }
    };
}

} // namespace detail

// A write is refused as "not writable".
template <class Getter>
Register readOnly(Getter get) {
    return {detail::reader(get), nullptr, true};
}

// Read-only too, but a write is refused as an unknown address.
template <class Getter>
Register indicator(Getter get) {
    return {detail::reader(get), nullptr};
}

template <class T = std::uint32_t, class Getter, class Setter>
Register readWrite(Getter get, Setter set) {
    return {detail::reader(get), detail::writer<T>(set)};
}

template <class T = std::uint32_t, class Setter>
Register writeOnly(Setter set) {
    return {nullptr, detail::writer<T>(set)};
}

// Any write runs the action.
template <class Action>
Register command(Action action) {
    return writeOnly([action](std::uint32_t) { return action(); });
}

// Like command(), but a read is denied, without a last error, rather than an unknown address.
template <class Action>
Register updateCommand(Action action) {
    return {[](PortRead) { return GC_ERR_ACCESS_DENIED; }, command(action).write};
}

template <class T>
Register stored(std::atomic<T>& value) {
    return readWrite<T>([&value] { return value.load(); }, [&value](T written) { value = written; });
}

// The same register, except that a write of more bytes than T has is refused.
template <class T = std::uint32_t>
Register strict(Register lenient) {
    lenient.write = [write = std::move(lenient.write)](Bytes written) {
        return written.size() > sizeof(T) ? failTooSmall() : write(written);
    };
    return lenient;
}

template <class T>
Register setting(std::atomic<T>& value) {
    return strict<T>(stored(value));
}

} // namespace kelcam2
