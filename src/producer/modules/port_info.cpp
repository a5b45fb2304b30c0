/*
 * Answers port and URL info commands from two constant tables that pair a command with a getter. A
 * query looks its command up, lets the getter produce a value or a failure, and copies the outcome
 * into the caller's reply. The URL queries also set a last error that names the port and the
 * command.
 */
#include "producer/modules/port_info.h"

#include "platform/text.h"
#include "producer/core/last_error.h"

namespace kelcam2 {
namespace {

using Port = const PortIdentity&;

// The two endian entries come from one flag, so they can't contradict each other. NA and NI are
// false for every port answered from this table.
constexpr InfoEntry<PortIdentity> kPortInfo[] = {
    {PORT_INFO_ID, [](Port port) { return InfoValue::text(port.id); }},
    {PORT_INFO_VENDOR, [](Port port) { return InfoValue::text(port.vendor); }},
    {PORT_INFO_MODEL, [](Port port) { return InfoValue::text(port.model); }},
    {PORT_INFO_TLTYPE, [](Port) { return InfoValue::text(TLTypeGEVName); }},
    {PORT_INFO_MODULE, [](Port port) { return InfoValue::text(port.module); }},
    {PORT_INFO_LITTLE_ENDIAN, [](Port port) { return InfoValue::boolean(!port.bigEndian); }},
    {PORT_INFO_BIG_ENDIAN, [](Port port) { return InfoValue::boolean(port.bigEndian); }},
    {PORT_INFO_ACCESS_READ, [](Port port) { return InfoValue::boolean(port.readable); }},
    {PORT_INFO_ACCESS_WRITE, [](Port port) { return InfoValue::boolean(port.writable); }},
    {PORT_INFO_ACCESS_NA, [](Port) { return InfoValue::boolean(false); }},
    {PORT_INFO_ACCESS_NI, [](Port) { return InfoValue::boolean(false); }},
    {PORT_INFO_VERSION, [](Port) { return InfoValue::text(kVersion); }},
    {PORT_INFO_PORTNAME, [](Port port) { return InfoValue::text(port.portName); }},
};

// One getter for all five numbers, chosen by member pointer. Without versions each gives
// GC_ERR_NOT_AVAILABLE, while the URL itself can still be read.
template <std::int32_t DescriptionVersions::*Number>
InfoValue version(const PortUrlRecord& record) {
    return record.versions ? InfoValue::int32(*record.versions.*Number)
                           : InfoValue::failure(GC_ERR_NOT_AVAILABLE);
}

constexpr InfoEntry<PortUrlRecord> kUrlInfo[] = {
    {URL_INFO_URL, [](const PortUrlRecord& record) { return InfoValue::text(record.url); }},
    {URL_INFO_SCHEMA_VER_MAJOR, version<&DescriptionVersions::schemaMajor>},
    {URL_INFO_SCHEMA_VER_MINOR, version<&DescriptionVersions::schemaMinor>},
    {URL_INFO_FILE_VER_MAJOR, version<&DescriptionVersions::fileMajor>},
    {URL_INFO_FILE_VER_MINOR, version<&DescriptionVersions::fileMinor>},
    {URL_INFO_FILE_VER_SUBMINOR, version<&DescriptionVersions::fileSubminor>},
};

} // namespace

GC_ERROR answerPortInfo(const PortIdentity& port, PORT_INFO_CMD command, const InfoReply& reply) {
    // Four arguments select the template, not this function again. A standard command missing from
    // the table would give GC_ERR_NOT_IMPLEMENTED, one outside the standard range
    // GC_ERR_INVALID_PARAMETER.
    return answerPortInfo(kPortInfo, port, command, reply);
}

GC_ERROR UrlInfoQuery::answer(const PortUrlRecord& record, const InfoReply& reply) const {
    const GC_ERROR result = lookUp(kUrlInfo, command, record, GC_ERR_NOT_IMPLEMENTED).copyTo(reply);
    // Only an unlisted command gets its last error here; other results, such as missing versions,
    // pass through unchanged.
    return result == GC_ERR_NOT_IMPLEMENTED ? failNotImplemented() : result;
}

GC_ERROR UrlInfoQuery::failNotImplemented() const {
    return fail(GC_ERR_NOT_IMPLEMENTED, formatString("%s PortURLInfo id:%d not implemented.", port, command));
}

GC_ERROR UrlInfoQuery::failNotAvailable() const {
    // The code is GC_ERR_INVALID_PARAMETER because the index is at fault, not the command.
    return fail(GC_ERR_INVALID_PARAMETER,
                formatString("%s PortURLInfo id:%d not available for Index %u.", port, command, index));
}

} // namespace kelcam2
