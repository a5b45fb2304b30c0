// A printf-style format that is checked against its arguments when the program is compiled. It has to
// be a literal, so text from a camera or from the consumer can never become a format.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelcam2::platform {

// What an argument becomes on its way through "...": %s takes a std::string too, %d, %u and %x take
// any integer or enumeration of up to 32 bits, and with "ll" one of 64 bits.
template <class T>
auto printable(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value.c_str();
    } else if constexpr (std::is_convertible_v<T, const char*>) {
        return static_cast<const char*>(value);
    } else if constexpr (std::is_pointer_v<T>) {
        return static_cast<const void*>(value);
    } else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "this type has no conversion");
        return static_cast<std::conditional_t<(sizeof(T) > sizeof(int)), long long, int>>(value);
    }
}

template <class... Args>
class CheckedFormat {
public:
    // Implicit, so that a literal can be passed.
    consteval CheckedFormat(const char* text) : text_(text) {
        if (!matches(text)) {
            formatDoesNotMatchItsArguments();
        }
    }

    const char* text() const { return text_; }

private:
    // Not constexpr: reaching it is the compile error.
    static void formatDoesNotMatchItsArguments() {}

    template <class T>
    static constexpr bool accepts(std::string_view conversion) {
        using Passed = decltype(printable(std::declval<const T&>()));
        if (std::is_same_v<Passed, const char*>) {
            return conversion == "s";
        }
        if (std::is_same_v<Passed, const void*>) {
            return conversion == "p";
        }
        const std::string_view length = std::is_same_v<Passed, long long> ? "ll" : "";
        return conversion.starts_with(length) && conversion.size() == length.size() + 1 &&
               std::string_view("duxX").find(conversion.back()) != std::string_view::npos;
    }

    static constexpr bool matches(std::string_view text) {
        constexpr std::array<bool (*)(std::string_view), sizeof...(Args)> checks{accepts<Args>...};
        std::size_t used = 0;
        for (auto at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
            const auto begin = text.find_first_not_of("0123456789", at + 1);
            at = text.find_first_not_of('l', begin);
            if (at == std::string_view::npos || used == checks.size() ||
                !checks[used++](text.substr(begin, at - begin + 1))) {
                return false;
            }
        }
        return used == checks.size();
    }

    const char* text_;
};

// Use this for parameters: it leaves the deduction of the types to the arguments.
template <class... Args>
using Format = CheckedFormat<std::type_identity_t<Args>...>;

} // namespace kelcam2::platform
