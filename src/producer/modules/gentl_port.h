// The base of all six kinds of module: a port and an event source, with a handle that is registered for
// as long as the object lives.
#pragma once

#include <memory>
#include <string>
#include <utility>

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

    // Empty unless the handle is that of a live module of the type, which the caller knows as `Module`.
    // The module stays alive while the use lasts.
    template <class Module, HandleType Type>
    static HandleUse<Module> use(void* handle) {
        return HandleUse<IPort>::of(handle, [](HandleType type) { return type == Type; })
            .template as<Module>();
    }

    // The same without a hold, for a caller that holds the lock under which such modules are deleted.
    template <class Module>
    static Module* fromHandle(void* handle, HandleType type) {
        return lookupHandle(handle) == type ? static_cast<Module*>(static_cast<IPort*>(handle)) : nullptr;
    }

    // The deleter of a module's owner. The handle is withdrawn, and the calls inside have left, while the
    // whole module is still there.
    struct Retire {
        void operator()(CGenTLPort* module) const {
            const std::unique_ptr<CGenTLPort> owner(module);
            module->withdraw();
        }
    };

    [[nodiscard]] GC_ERROR ReadPortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries,
                                           size_t& done) override;
    [[nodiscard]] GC_ERROR WritePortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries,
                                            size_t& done) override;

protected:
    explicit CGenTLPort(HandleType type);

    // What the module's trace lines begin with.
    virtual std::string traceName() const = 0;

    // A module that holds another one by value withdraws that one's handle too.
    virtual void withdraw() { withdrawHandle(handle()); }

    // Both set the last error and return the code. The second also traces "<name>; <operation>; <text>".
    [[nodiscard]] static GC_ERROR fail(GC_ERROR code, std::string_view text) {
        return kelcam2::fail(code, text);
    }
    [[nodiscard]] GC_ERROR fail(GC_ERROR code, const char* operation, const std::string& text) const;
};

template <class Module>
using OwnedModule = std::unique_ptr<Module, CGenTLPort::Retire>;

// Either pointer that owns a module deletes it through Retire.
template <class Module, class... Args>
OwnedModule<Module> makeModule(Args&&... args) {
    return OwnedModule<Module>(std::make_unique<Module>(std::forward<Args>(args)...).release());
}

} // namespace kelcam2
