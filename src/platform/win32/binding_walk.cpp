#include "platform/win32/binding_walk.h"

#include <devguid.h>
#include <wrl/client.h>

#include <array>

#include "platform/win32/ansi.h"

namespace kelcam2::platform {
namespace {

using Microsoft::WRL::ComPtr;

template <class Element, class Enumerator, class Visit>
void forEach(Enumerator& enumerator, Visit visit) {
    enumerator.Reset();
    ComPtr<Element> element;
    ULONG fetched = 0;
    while (enumerator.Next(1, element.ReleaseAndGetAddressOf(), &fetched) == S_OK) {
        visit(*element.Get());
    }
}

bool isAdapter(INetCfgComponent& component, const std::wstring& adapterName) {
    GUID componentClass{};
    GUID instance{};
    std::array<wchar_t, sizeof "{00000000-0000-0000-0000-000000000000}"> name{};
    return SUCCEEDED(component.GetClassGuid(&componentClass)) && componentClass == GUID_DEVCLASS_NET &&
           SUCCEEDED(component.GetInstanceGuid(&instance)) &&
           StringFromGUID2(instance, name.data(), name.size()) != 0 && adapterName == name.data();
}

bool leadsToAdapter(INetCfgBindingPath& path, const std::wstring& adapterName) {
    ComPtr<IEnumNetCfgBindingInterface> bindings;
    if (path.EnumBindingInterfaces(bindings.GetAddressOf()) != S_OK) {
        return false;
    }
    bool found = false;
    forEach<INetCfgBindingInterface>(*bindings.Get(), [&](INetCfgBindingInterface& binding) {
        ComPtr<INetCfgComponent> lower;
        if (binding.GetLowerComponent(lower.GetAddressOf()) == S_OK && isAdapter(*lower.Get(), adapterName)) {
            found = true;
        }
    });
    return found;
}

bool isBound(INetCfg& configuration, const std::wstring& componentId, const std::wstring& adapterName) {
    ComPtr<INetCfgComponent> component;
    ComPtr<INetCfgComponentBindings> bindings;
    ComPtr<IEnumNetCfgBindingPath> paths;
    // A component that does not exist is S_FALSE, which is no failure to COM.
    if (configuration.FindComponent(componentId.c_str(), component.GetAddressOf()) != S_OK ||
        component->QueryInterface(IID_INetCfgComponentBindings,
                                  reinterpret_cast<void**>(bindings.GetAddressOf())) != S_OK ||
        bindings->EnumBindingPaths(EBP_BELOW, paths.GetAddressOf()) != S_OK) {
        return false;
    }
    // Of several paths to the adapter the last one counts.
    bool bound = false;
    forEach<INetCfgBindingPath>(*paths.Get(), [&](INetCfgBindingPath& path) {
        if (leadsToAdapter(path, adapterName)) {
            bound = path.IsEnabled() != S_FALSE;
        }
    });
    return bound;
}

bool initialize(INetCfg& configuration) {
    if (SUCCEEDED(configuration.Initialize(nullptr))) {
        return true;
    }
    configuration.Uninitialize();
    return SUCCEEDED(configuration.Initialize(nullptr));
}

} // namespace

bool isBoundInConfiguration(INetCfg& configuration, const std::string& componentId,
                            const std::string& adapterName) {
    const std::wstring wideId = ansiToWide(componentId);
    const std::wstring wideName = ansiToWide(adapterName);
    const bool bound = initialize(configuration) && isBound(configuration, wideId, wideName);
    configuration.Uninitialize();
    return bound;
}

} // namespace kelcam2::platform
