#include "producer/modules/force_ip_request.h"

#include "producer/core/last_error.h"
#include "transport/address_text.h"
#include "transport/network/force_ip.h"

namespace kelcam2 {

GC_ERROR ForceIpRequest::send(std::uint32_t adapterIndex) const {
    return checkStatus(forceIp(adapterIndex, macFromNumber(macToForce), forcedIp, forcedMask, forcedGateway),
                       "SendForceIP");
}

} // namespace kelcam2
