// The port of the five modules that describe themselves: it serves the module's description, announces
// its URL and answers from the module's register table.
#pragma once

#include <string>
#include <string_view>

#include "producer/core/register_table.h"
#include "producer/modules/gentl_port.h"
#include "producer/modules/port_info.h"

namespace kelcam2 {

// The words in which the five ports differ.
struct PortWording {
    const char* traceLabel;     // "ReadPort <label>; addr ..."
    const char* failureLabel;   // of a failed read; null traces it like a successful one
    const char* closedReadText; // the last errors of an access that the module does not answer yet
    const char* closedWriteText;
    bool descriptionIsWriteProtected = true; // else its address is unknown to writes
};

class CModulePort : public CGenTLPort {
public:
    [[nodiscard]] GC_ERROR GetPortURL(char* urls, size_t* size) override;
    [[nodiscard]] GC_ERROR GetNumPortURLs(std::uint32_t& count) override;
    [[nodiscard]] GC_ERROR GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command,
                                          const InfoReply& reply) override;
    [[nodiscard]] GC_ERROR ReadPort(std::uint64_t address, void* buffer, size_t* size) override;
    [[nodiscard]] GC_ERROR WritePort(std::uint64_t address, const void* buffer, size_t* size) override;

protected:
    // The description is one of descriptions.h; the URL calls it "<urlName>.xml".
    CModulePort(HandleType type, const PortWording& wording, std::string_view description,
                const std::string& urlName);

    // For the constructor; the table does not change afterwards.
    void addRegisters(RegisterTable registers) { registers_.merge(registers); }

    // Whether the registers answer.
    virtual bool isPortOpen() const { return isOpen(); }

    // What the last errors of GetPortURLInfo() begin with: "Stream Port(Stream0)", say.
    virtual std::string portTitle() const = 0;

private:
    [[nodiscard]] GC_ERROR checkAccess(const void* buffer, const size_t* size, const char* closedText) const;
    [[nodiscard]] GC_ERROR readRegister(std::uint64_t address, PortRead read) const;

    const PortWording wording_;
    const PortUrlRecord location_;
    RegisterTable registers_;
};

} // namespace kelcam2
