// The GenTL bookkeeping of the system module: the library's names, its open state and the queries on its
// interface list.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "producer/modules/module_port.h"
#include "producer/modules/system/interface_list.h"

namespace kelcam2 {

inline constexpr const char* kModel = "kelcam2_gige";

class CTLBase : public CModulePort {
public:
    ~CTLBase() override;

    // Reads the configuration file. False when the module is open already.
    bool TLOpen();
    // Deletes every interface.
    void TLClose();
    bool isOpen() const override { return open_; }

    [[nodiscard]] GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) override;
    [[nodiscard]] GC_ERROR GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command,
                                          const InfoReply& reply) override;

    [[nodiscard]] GC_ERROR TLGetInfo(TL_INFO_CMD command, const InfoReply& reply) const;
    [[nodiscard]] GC_ERROR TLGetNumInterfaces(std::uint32_t& count) const;
    [[nodiscard]] GC_ERROR TLGetInterfaceID(std::uint32_t index, char* id, size_t* size) const;
    [[nodiscard]] GC_ERROR TLGetInterfaceInfo(const char* id, INTERFACE_INFO_CMD command,
                                              const InfoReply& reply);
    [[nodiscard]] GC_ERROR TLOpenInterface(const char* id, IF_HANDLE& opened);
    [[nodiscard]] GC_ERROR TLUpdateInterfaceList(bool8_t* changed);
    [[nodiscard]] GC_ERROR TLCreateTestInterface(const char* description, IF_HANDLE& opened);

protected:
    explicit CTLBase(std::filesystem::path libraryFile);

    std::string traceName() const final;

    const std::string& id() const { return id_; }
    std::string path() const;
    std::filesystem::path moduleFolder() const { return libraryFile_.parent_path(); }
    InterfaceList& interfaces() { return interfaces_; }

private:
    std::string portTitle() const override { return "TL Port(" + id_ + ")"; }

    const std::filesystem::path libraryFile_;
    const std::string id_;
    InterfaceList interfaces_{handle()};

    std::mutex openMutex_; // one open or close at a time
    std::atomic<bool> open_{false};
};

} // namespace kelcam2
