// What a port tells about itself and about the places of its descriptions.
#pragma once

#include <optional>
#include <string>

#include "producer/core/identity.h"
#include "producer/core/info_table.h"

namespace kelcam2 {

// Of a port that answers every port info command.
struct PortIdentity {
    std::string id;
    std::string vendor = kVendor;
    std::string model;
    const char* module = "";
    const char* portName = "";
    bool bigEndian = false;
    bool readable = true;
    bool writable = true;
};

[[nodiscard]] GC_ERROR answerPortInfo(const PortIdentity& port, PORT_INFO_CMD command,
                                      const InfoReply& reply);

// For a port that answers the table's commands only; the other standard ones are "not implemented".
template <class Source>
[[nodiscard]] GC_ERROR answerPortInfo(std::type_identity_t<std::span<const InfoEntry<Source>>> table,
                                      const Source& source, PORT_INFO_CMD command, const InfoReply& reply) {
    const bool standard = command >= PORT_INFO_ID && command <= PORT_INFO_PORTNAME;
    return lookUp(table, command, source, standard ? GC_ERR_NOT_IMPLEMENTED : GC_ERR_INVALID_PARAMETER)
        .copyTo(reply);
}

struct DescriptionVersions {
    std::int32_t schemaMajor = 0;
    std::int32_t schemaMinor = 0;
    std::int32_t fileMajor = 0;
    std::int32_t fileMinor = 0;
    std::int32_t fileSubminor = 0;
};

struct PortUrlRecord {
    std::string url;
    std::optional<DescriptionVersions> versions;
};

// One URL info query. `port` opens its last errors: "Interface Port(ID)", say.
struct UrlInfoQuery {
    std::string port;
    std::uint32_t index;
    URL_INFO_CMD command;

    [[nodiscard]] GC_ERROR answer(const PortUrlRecord& record, const InfoReply& reply) const;
    [[nodiscard]] GC_ERROR failNotImplemented() const;
    [[nodiscard]] GC_ERROR failNotAvailable() const;
};

} // namespace kelcam2
