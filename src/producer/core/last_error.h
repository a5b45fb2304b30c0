// Each thread's last error, and the ways in which an operation fails. Success never clears it.
#pragma once

#include <cstdint>
#include <string_view>

#include "kelcam2/gentl.h"
#include "transport/status.h"

namespace kelcam2 {

// Never throws, so that closing and unloading work without memory too.
void setLastError(GC_ERROR code, std::string_view text) noexcept;
[[nodiscard]] GC_ERROR getLastError(GC_ERROR* code, char* text, size_t* size);
void clearAllLastErrors();

// Sets the last error and returns the code.
[[nodiscard]] GC_ERROR fail(GC_ERROR code, std::string_view text);

// Taken before a call. Where the call fails and the calling thread has set no last error since, `named`
// sets the call's code with a text that names the call, so that GCGetLastError never tells of an older,
// unrelated failure; after a clearing (GCCloseLib) it sets none. Neither allocates once the thread has a
// record: a time-out in a polling loop is common.
class LastErrorMark {
public:
    LastErrorMark() noexcept;

    // Returns the result.
    [[nodiscard]] GC_ERROR named(const char* call, GC_ERROR result) const noexcept;

private:
    std::uint64_t sequence_;
};

[[nodiscard]] GC_ERROR gvcpStatusToGenTLError(EvisionStatus status);

// Success for EV_OK. Otherwise fails with the mapped code and "<what> failed with <status>".
[[nodiscard]] GC_ERROR checkStatus(EvisionStatus status, const char* what);

} // namespace kelcam2
