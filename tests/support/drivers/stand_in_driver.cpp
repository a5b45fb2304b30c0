#include "support/drivers/stand_in_driver.h"

#include <stdexcept>

#include "support/built_file.h"

namespace kelcam2::test {

const char* copyStandInDriver(DriverKind kind, const std::filesystem::path& folder) {
    const char* name = kind == DriverKind::Performance ? "khpfdrvctl.dll" : "KH_GigEFilterDrv.dll";
    std::filesystem::copy_file(builtFile(STAND_IN_FOLDER) / name, folder / name);
    return name;
}

StandInDriver::StandInDriver(DriverKind kind, const std::filesystem::path& folder)
    : library_(std::filesystem::absolute(folder), copyStandInDriver(kind, folder)) {
    if (!library_.find("standInGetBehaviour", getBehaviour_) ||
        !library_.find("standInSetBehaviour", setBehaviour_) || !library_.find("standInGetCall", getCall_)) {
        throw std::runtime_error("Cannot load the stand-in driver from " + platform::pathToText(folder));
    }
}

void StandInDriver::change(const std::function<void(DriverBehaviour&)>& edit) {
    DriverBehaviour behaviour;
    getBehaviour_(&behaviour);
    edit(behaviour);
    setBehaviour_(&behaviour);
}

std::vector<DriverCall> StandInDriver::calls() const {
    std::vector<DriverCall> all;
    for (DriverCall call; getCall_(all.size(), &call);) {
        all.push_back(call);
    }
    return all;
}

std::vector<DriverCall> StandInDriver::calls(DriverFunction function) const {
    std::vector<DriverCall> matching = calls();
    std::erase_if(matching, [&](const DriverCall& call) { return call.function != function; });
    return matching;
}

} // namespace kelcam2::test
