// Each thread's last error, and the ways in which an operation fails. Success never clears it.
#pragma once

#include <cstdint>
#include <string_view>

#include "kelcam2/gentl.h"
#include "transport/status.h"

namespace kelcam2 {

// Never throws, so that closing and unloading work without memory too.
void setLastError(GC_ERROR code, std::string_view text) noexcept;
// Sets none, not even where it fails.
[[nodiscard]] GC_ERROR getLastError(GC_ERROR* code, char* text, size_t* size) noexcept;
void clearAllLastErrors();

// Sets the last error and returns the code.
[[nodiscard]] GC_ERROR fail(GC_ERROR code, std::string_view text);

// Room for any text that names a call, "<call> failed with <code>", so that such a text never allocates.
inline constexpr std::size_t kNamingTextCapacity = 64;
inline constexpr std::string_view kFailedWith = " failed with ";
// Of the longest codes' names, "GC_ERR_RESOURCE_EXHAUSTED" and "GC_ERR_PARSING_CHUNK_DATA".
inline constexpr std::size_t kLongestCodeName = 25;
inline constexpr std::size_t kLongestCallName = kNamingTextCapacity - kFailedWith.size() - kLongestCodeName;

// The name of a call, which the build keeps within the room of a naming text: every export passes its
// __func__.
class CallName {
public:
    template <std::size_t Size>
    constexpr CallName(const char (&name)[Size]) noexcept : text_(name, Size - 1) {
        static_assert(Size - 1 <= kLongestCallName, "The call's name does not fit the room of a naming text");
    }

    [[nodiscard]] constexpr std::string_view text() const noexcept { return text_; }

private:
    std::string_view text_;
};

// Taken before a call. Where the call fails and the calling thread has set no last error since, `named`
// sets the call's code with a text that names the call, so that GCGetLastError never tells of an older,
// unrelated failure; after a clearing (GCCloseLib) it sets none. Neither allocates once the thread has a
// record: a time-out in a polling loop is common.
class LastErrorMark {
public:
    LastErrorMark() noexcept;

    // Returns the result.
    [[nodiscard]] GC_ERROR named(CallName call, GC_ERROR result) const noexcept;

private:
    std::uint64_t sequence_;
};

[[nodiscard]] GC_ERROR gvcpStatusToGenTLError(EvisionStatus status);

// Success for EV_OK. Otherwise fails with the mapped code and "<what> failed with <status>".
[[nodiscard]] GC_ERROR checkStatus(EvisionStatus status, const char* what);

} // namespace kelcam2
