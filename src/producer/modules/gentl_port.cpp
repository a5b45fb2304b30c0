#include "producer/modules/gentl_port.h"

#include "trace/trace.h"

namespace kelcam2 {
namespace {

template <class Access>
[[nodiscard]] GC_ERROR accessInTurn(IPort& port, Access access, std::span<PORT_REGISTER_STACK_ENTRY> entries,
                                    size_t& done) {
    for (PORT_REGISTER_STACK_ENTRY& entry : entries) {
        if (const GC_ERROR result = (port.*access)(entry.Address, entry.pBuffer, &entry.Size);
            result != GC_ERR_SUCCESS) {
            return result;
        }
        ++done;
    }
    return GC_ERR_SUCCESS;
}

} // namespace

CGenTLPort::CGenTLPort(HandleType type) {
    registerHandle(handle(), type);
}

// After Retire there is no handle left; a module deleted otherwise must have no call inside.
CGenTLPort::~CGenTLPort() {
    withdrawHandle(handle());
}

GC_ERROR CGenTLPort::ReadPortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries, size_t& done) {
    return accessInTurn(*this, &IPort::ReadPort, entries, done);
}

GC_ERROR CGenTLPort::WritePortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries, size_t& done) {
    return accessInTurn(*this, &IPort::WritePort, entries, done);
}

GC_ERROR CGenTLPort::fail(GC_ERROR code, const char* operation, const std::string& text) const {
    traceError("%s; %s; %s", traceName(), operation, text);
    return fail(code, text);
}

} // namespace kelcam2
