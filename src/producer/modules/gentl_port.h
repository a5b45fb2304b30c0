// The base of all six kinds of module: a port and an event source, with a handle that is registered for
// as long as the object lives.
#pragma once

#include <string>

#include "producer/core/handle_registry.h"
#include "producer/modules/event_source.h"
#include "producer/modules/port.h"

namespace kelcam2 {

class CGenTLPort : public IPort, public IEventSrc {
public:
    ~CGenTLPort() override;
    CGenTLPort(const CGenTLPort&) = delete;
    CGenTLPort& operator=(const CGenTLPort&) = delete;

    void* handle() { return static_cast<IPort*>(this); }

    // Null unless the handle is that of a live module of the type, which the caller knows as `Module`.
    template <class Module>
    static Module* fromHandle(void* handle, HandleType type) {
        return lookupHandle(handle) == type ? static_cast<Module*>(static_cast<IPort*>(handle)) : nullptr;
    }

    GC_ERROR ReadPortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries, size_t& done) override;
    GC_ERROR WritePortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries, size_t& done) override;

protected:
    explicit CGenTLPort(HandleType type);

    // What the module's trace lines begin with.
    virtual std::string traceName() const = 0;

    // Both set the last error and return the code. The second also traces "<name>; <operation>; <text>".
    static GC_ERROR fail(GC_ERROR code, std::string_view text) { return kelcam2::fail(code, text); }
    GC_ERROR fail(GC_ERROR code, const char* operation, const std::string& text) const;
};

} // namespace kelcam2
