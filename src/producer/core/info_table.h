// The one mechanism behind all info queries: a constant table from command to value.
//
//     constexpr InfoEntry<CBuffer> kInfo[] = {
//         {BUFFER_INFO_BASE, [](const CBuffer& buffer) { return InfoValue::pointer(buffer.memory()); }},
//     };
//     return lookUp(kInfo, command, *this, GC_ERR_NOT_IMPLEMENTED).copyTo(reply);
#pragma once

#include <span>
#include <string>

#include "producer/core/return_param.h"

namespace kelcam2 {

// A typed value, or the code that says why there is none.
class InfoValue {
public:
    static InfoValue text(std::string value);
    static InfoValue int32(std::int32_t value) { return {INFO_DATATYPE_INT32, bytesOf(value)}; }
    static InfoValue uint32(std::uint32_t value) { return {INFO_DATATYPE_UINT32, bytesOf(value)}; }
    static InfoValue uint64(std::uint64_t value) { return {INFO_DATATYPE_UINT64, bytesOf(value)}; }
    static InfoValue size(std::size_t value) { return {INFO_DATATYPE_SIZET, bytesOf(value)}; }
    static InfoValue pointer(const void* value) { return {INFO_DATATYPE_PTR, bytesOf(value)}; }
    static InfoValue boolean(bool value) {
        return {INFO_DATATYPE_BOOL8, bytesOf(static_cast<bool8_t>(value))};
    }
    static InfoValue failure(GC_ERROR code);

    InfoValue(INFO_DATATYPE type, Bytes value) : type_(type), bytes_(value.begin(), value.end()) {}

    bool isFailure() const { return failure_ != GC_ERR_SUCCESS; }

    // A failure returns its code, and touches neither the reply nor the last error.
    [[nodiscard]] GC_ERROR copyTo(const InfoReply& reply) const;

private:
    InfoValue() = default;

    GC_ERROR failure_ = GC_ERR_SUCCESS;
    INFO_DATATYPE type_ = INFO_DATATYPE_STRING;
    std::string bytes_; // numbers fit its inline storage
};

template <class Source>
struct InfoEntry {
    std::int32_t command;
    InfoValue (*value)(const Source&);
};

template <class Source>
InfoValue lookUp(std::type_identity_t<std::span<const InfoEntry<Source>>> table, std::int32_t command,
                 const Source& source, GC_ERROR unknownCommand) {
    for (const InfoEntry<Source>& entry : table) {
        if (entry.command == command) {
            return entry.value(source);
        }
    }
    return InfoValue::failure(unknownCommand);
}

// Copies a value like copyTo(), and reports a failed copy the way the system, the interface and the
// remote device do: traced under the module's name, with "Invalid Size" or "Invalid Buffer Size".
[[nodiscard]] GC_ERROR answerInfo(const std::string& traceName, const char* operation, std::int32_t command,
                                  const InfoValue& value, const InfoReply& reply);

} // namespace kelcam2
