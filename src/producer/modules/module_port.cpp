/*
 * Serves a module's port from a table that maps addresses to read and write handlers. The
 * constructor enters the description at a fixed address and announces the same address in the URL,
 * so a consumer can go from URL to description through ReadPort(). Reads and writes first pass
 * checkAccess() and then look for their handler in the table.
 */
#include "producer/modules/module_port.h"

#include "platform/text.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

constexpr std::uint64_t kDescriptionAddress = 0xA000;
constexpr DescriptionVersions kAnnouncedVersions{
    .schemaMajor = 1, .schemaMinor = 0, .fileMajor = 2, .fileMinor = 9, .fileSubminor = 18905};

} // namespace

// The URL holds file name, address and length, the last two in hex without a prefix. For the name
// "eth0" and 8000 characters it is "Local:eth0.xml;a000;1f40".
CModulePort::CModulePort(HandleType type, const PortWording& wording, std::string_view description,
                         const std::string& urlName)
    : CGenTLPort(type),
      wording_(wording),
      location_{formatString("Local:%s.xml;%llx;%llx", urlName, kDescriptionAddress, description.size()),
                kAnnouncedVersions} {
    // The register serves one byte more than the URL announces: the NUL behind the text. The
    // description must therefore be NUL-terminated, which a string_view alone does not promise.
    const auto withNul = [description] { return textBytes({description.data(), description.size() + 1}); };
    // Entered before the derived class merges its registers. A merge keeps existing keys, so a
    // module can't replace its description by reusing this address.
    registers_[kDescriptionAddress] =
        wording.descriptionIsWriteProtected ? readOnly(withNul) : indicator(withNul);
}

GC_ERROR CModulePort::GetPortURL(char* urls, size_t* size) {
    return SetReturnParam({nullptr, urls, size}, std::span(&location_.url, 1));
}

GC_ERROR CModulePort::GetNumPortURLs(std::uint32_t& count) {
    count = 1;
    return GC_ERR_SUCCESS;
}

GC_ERROR CModulePort::GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command, const InfoReply& reply) {
    const UrlInfoQuery query{portTitle(), index, command};
    // There is one URL, so any index but 0 is refused, whatever the command.
    return index == 0 ? query.answer(location_, reply) : query.failNotAvailable();
}

GC_ERROR CModulePort::checkAccess(const void* buffer, const size_t* size, const char* closedText) const {
    // Comes before the open check, so null pointers give GC_ERR_INVALID_PARAMETER on a closed
    // module too. Both callers dereference size afterwards and rely on this.
    if (buffer == nullptr || size == nullptr) {
        return fail(GC_ERR_INVALID_PARAMETER, "pBuffer or piSize is NULL");
    }
    return isPortOpen() ? GC_ERR_SUCCESS : fail(GC_ERR_INVALID_HANDLE, closedText);
}

GC_ERROR CModulePort::ReadPort(std::uint64_t address, void* buffer, size_t* size) {
    if (const GC_ERROR refusal = checkAccess(buffer, size, wording_.closedReadText);
        refusal != GC_ERR_SUCCESS) {
        return refusal;
    }
    // Saved now because the read may overwrite *size with the delivered length, and the trace
    // shows both.
    const auto requested = static_cast<unsigned>(*size);
    const GC_ERROR result = readRegister(address, {buffer, size});
    if (result != GC_ERR_SUCCESS && wording_.failureLabel != nullptr) {
        traceError("ReadPort %s; addr 0x%llx error code %d", wording_.failureLabel, address, result);
    } else {
        traceInfo("ReadPort %s; addr 0x%llx bufferptr 0x%p requested size %u delivered size %u ",
                  wording_.traceLabel, address, buffer, requested, static_cast<unsigned>(*size));
    }
    return result;
}

GC_ERROR CModulePort::readRegister(std::uint64_t address, PortRead read) const {
    // An address that is listed but has no read handler counts as unknown.
    if (const auto entry = registers_.find(address); entry != registers_.end() && entry->second.read) {
        return entry->second.read(read);
    }
    traceError("ReadPort %s; invalid address 0x%llx ", wording_.traceLabel, address);
    return fail(GC_ERR_INVALID_ADDRESS, formatString("Read port failed. Unknown address 0x%llx.", address));
}

GC_ERROR CModulePort::WritePort(std::uint64_t address, const void* buffer, size_t* size) {
    if (const GC_ERROR refusal = checkAccess(buffer, size, wording_.closedWriteText);
        refusal != GC_ERR_SUCCESS) {
        return refusal;
    }
    const auto entry = registers_.find(address);
    // Three outcomes: a write handler takes the data and its result is returned; a write-protected
    // entry gives GC_ERR_ACCESS_DENIED; anything else, listed or not, gives
    // GC_ERR_INVALID_ADDRESS.
    if (entry != registers_.end() && entry->second.write) {
        return entry->second.write({static_cast<const std::uint8_t*>(buffer), *size});
    }
    if (entry != registers_.end() && entry->second.writeProtected) {
        traceError("WritePort TL; The address 0x%llx is not writable", address);
        return fail(GC_ERR_ACCESS_DENIED,
                    formatString("Write port failed. The address 0x%llx is not writable.", address));
    }
    traceError("WritePort TL; invalid address 0x%llx ", address);
    return fail(GC_ERR_INVALID_ADDRESS, formatString("Write port failed. Unknown address 0x%llx.", address));
}

} // namespace kelcam2
