// The GenTL system module. The network layer runs for as long as it lives.
#pragma once

#include <atomic>
#include <string>

#include "producer/modules/system/action_control.h"
#include "producer/modules/system/system_base.h"

namespace kelcam2 {

class CTL final : public CTLBase {
public:
    CTL();
    ~CTL() override;

    // False, with the reason, when a filter driver is installed that this library cannot work with.
    bool TInit(std::string& errorText);

private:
    // The port; see system_registers.cpp.
    RegisterTable identityRegisters();
    RegisterTable interfaceRegisters();
    RegisterTable filterDriverRegisters();

    // Written by TInit() only, before the consumer has the handle.
    std::string filterDriverVersion_;
    bool filterDriverAvailable_ = false;

    std::atomic<std::uint32_t> interfaceSelector_{0};
    ActionControl actions_;
};

RegisterTable settingsRegisters();

} // namespace kelcam2
