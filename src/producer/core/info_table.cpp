/*
 * Builds the text and failure forms of an info value and copies a value into the consumer's reply,
 * with answerInfo() adding a trace line and a last error when that does not succeed.
 */
#include "producer/core/info_table.h"

#include "producer/core/last_error.h"
#include "trace/trace.h"

namespace kelcam2 {

// The type needs no setting, as a default InfoValue is already a string.
InfoValue InfoValue::text(std::string value) {
    InfoValue info;
    info.bytes_ = std::move(value);
    return info;
}

InfoValue InfoValue::failure(GC_ERROR code) {
    InfoValue info;
    info.failure_ = code;
    return info;
}

GC_ERROR InfoValue::copyTo(const InfoReply& reply) const {
    if (isFailure()) {
        return failure_;
    }
    // Text and raw bytes take different overloads, and only the latter is told the type.
    return type_ == INFO_DATATYPE_STRING ? SetReturnParam(reply, bytes_)
                                         : SetReturnParam(reply, type_, textBytes(bytes_));
}

GC_ERROR answerInfo(const std::string& traceName, const char* operation, std::int32_t command,
                    const InfoValue& value, const InfoReply& reply) {
    const GC_ERROR result = value.copyTo(reply);
    if (result == GC_ERR_SUCCESS) {
        return result;
    }
    traceError("%s; %s; InfoCmd %d - SetReturnParam failed with %d", traceName, operation, command, result);
    return fail(result, result == GC_ERR_INVALID_PARAMETER ? "Invalid Size" : "Invalid Buffer Size");
}

} // namespace kelcam2
