/*
 * Runs the walk over a driver's network bindings against an in-memory INetCfg and checks which
 * path decides whether the driver is bound. A Case describes the paths as data; from
 * FakeConfiguration the walk gets a filter, its bindings, an enumerator of paths and, for each
 * path, an enumerator of the components below. The fakes count references as COM objects do, and a
 * shared count of live objects shows whether the walk released them before it uninitialised the
 * configuration. A last test asks the system's real configuration.
 */
#include "platform/win32/binding_walk.h"

#include <devguid.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/driver_binding.h"

namespace kelcam2::platform {
namespace {

constexpr GUID kAdapter{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// Differs from kAdapter in the last eight bytes alone, so a comparison has to cover the whole
// GUID.
constexpr GUID kOtherAdapter{0x12345678, 0x9ABC, 0xDEF0, {}};
// The text form of kAdapter: the first two bytes of its array make the fourth group, 0123, and the
// other six the last.
constexpr const char* kAdapterName = "{12345678-9ABC-DEF0-0123-456789ABCDEF}";

struct ComponentData {
    GUID instance{};
    GUID componentClass = GUID_DEVCLASS_NET;
};

struct PathData {
    std::vector<ComponentData> lower;
    bool enabled = true;
};

// Raised and lowered by the constructor and destructor of Fake, and read in Uninitialize.
int liveObjects = 0;

// Overrides a method that the walk is not expected to call; a call fails the test by name instead
// of passing unnoticed.
#define NOT_USED(method, ...)              \
    HRESULT method(__VA_ARGS__) override { \
        ADD_FAILURE() << #method;          \
        return E_NOTIMPL;                  \
    }

template <class Interface>
class Fake : public Interface {
public:
    Fake() { ++liveObjects; }
    // Release deletes through this class, so the destructor must be virtual for the derived fake's
    // members to be destroyed too.
    virtual ~Fake() { --liveObjects; }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    // A new object already carries the reference of whoever receives it, as COM asks of out
    // parameters. The receiver has to release it once.
    ULONG references_ = 1;
};

// It starts at its end, so that it yields nothing unless it is reset.
template <class Interface, class Element, class FakeElement, class Data>
class FakeEnumerator : public Fake<Interface> {
public:
    explicit FakeEnumerator(const std::vector<Data>& data) : data_(data), next_(data.size()) {}

    // Yields one element per call, whatever number is asked for. At the end it gives S_FALSE, a
    // null element and a count of 0.
    HRESULT Next(ULONG, Element** element, ULONG* fetched) override {
        *fetched = next_ < data_.size() ? 1 : 0;
        *element = *fetched != 0 ? new FakeElement(data_[next_++]) : nullptr;
        return *fetched != 0 ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    NOT_USED(Skip, ULONG)
    NOT_USED(Clone, Interface**)

private:
    // Refers to a vector inside the Case, which outlives the walk.
    const std::vector<Data>& data_;
    std::size_t next_;
};

class FakeComponent : public Fake<INetCfgComponent> {
public:
    explicit FakeComponent(const ComponentData& data = {}) : data_(data) {}

    HRESULT GetInstanceGuid(GUID* guid) override {
        *guid = data_.instance;
        return S_OK;
    }
    HRESULT GetClassGuid(GUID* guid) override {
        *guid = data_.componentClass;
        return S_OK;
    }
    NOT_USED(GetDisplayName, LPWSTR*)
    NOT_USED(SetDisplayName, LPCWSTR)
    NOT_USED(GetHelpText, LPWSTR*)
    NOT_USED(GetId, LPWSTR*)
    NOT_USED(GetCharacteristics, LPDWORD)
    NOT_USED(GetPnpDevNodeId, LPWSTR*)
    NOT_USED(GetBindName, LPWSTR*)
    NOT_USED(GetDeviceStatus, ULONG*)
    NOT_USED(OpenParamKey, HKEY*)
    NOT_USED(RaisePropertyUi, HWND, DWORD, IUnknown*)

private:
    ComponentData data_;
};

class FakeBinding : public Fake<INetCfgBindingInterface> {
public:
    explicit FakeBinding(const ComponentData& lower) : lower_(lower) {}

    HRESULT GetLowerComponent(INetCfgComponent** component) override {
        *component = new FakeComponent(lower_);
        return S_OK;
    }
    NOT_USED(GetName, LPWSTR*)
    NOT_USED(GetUpperComponent, INetCfgComponent**)

private:
    ComponentData lower_;
};

class FakePath : public Fake<INetCfgBindingPath> {
public:
    explicit FakePath(const PathData& data) : data_(data) {}

    // S_FALSE is a success code too, so a caller that tests with SUCCEEDED would take a disabled
    // path for an enabled one.
    HRESULT IsEnabled() override { return data_.enabled ? S_OK : S_FALSE; }
    HRESULT EnumBindingInterfaces(IEnumNetCfgBindingInterface** bindings) override {
        *bindings = new FakeEnumerator<IEnumNetCfgBindingInterface, INetCfgBindingInterface, FakeBinding,
                                       ComponentData>(data_.lower);
        return S_OK;
    }
    NOT_USED(IsSamePathAs, INetCfgBindingPath*)
    NOT_USED(IsSubPathOf, INetCfgBindingPath*)
    NOT_USED(Enable, BOOL)
    NOT_USED(GetPathToken, LPWSTR*)
    NOT_USED(GetOwner, INetCfgComponent**)
    NOT_USED(GetDepth, ULONG*)

private:
    const PathData& data_;
};

class FakeBindings : public Fake<INetCfgComponentBindings> {
public:
    explicit FakeBindings(const std::vector<PathData>& paths) : paths_(paths) {}

    HRESULT EnumBindingPaths(DWORD direction, IEnumNetCfgBindingPath** paths) override {
        EXPECT_EQ(direction, DWORD{EBP_BELOW});
        *paths = new FakeEnumerator<IEnumNetCfgBindingPath, INetCfgBindingPath, FakePath, PathData>(paths_);
        return S_OK;
    }
    NOT_USED(BindTo, INetCfgComponent*)
    NOT_USED(UnbindFrom, INetCfgComponent*)
    NOT_USED(SupportsBindingInterface, DWORD, LPCWSTR)
    NOT_USED(IsBoundTo, INetCfgComponent*)
    NOT_USED(IsBindableTo, INetCfgComponent*)
    NOT_USED(MoveBefore, INetCfgBindingPath*, INetCfgBindingPath*)
    NOT_USED(MoveAfter, INetCfgBindingPath*, INetCfgBindingPath*)

private:
    const std::vector<PathData>& paths_;
};

class FakeFilter : public FakeComponent {
public:
    explicit FakeFilter(const std::vector<PathData>& paths) : paths_(paths) {}

    // Hands out the bindings as an object of their own, with its own reference count, so the walk
    // has to release both it and the filter.
    HRESULT QueryInterface(REFIID id, void** object) override {
        EXPECT_TRUE(id == IID_INetCfgComponentBindings);
        *object = new FakeBindings(paths_);
        return S_OK;
    }

private:
    const std::vector<PathData>& paths_;
};

struct Case {
    const char* what;
    bool bound;
    std::vector<PathData> paths;
    // How many calls of Initialize fail before one succeeds.
    int failingInitializations = 0;
    const char* componentId = "FILTER";
};

class FakeConfiguration : public Fake<INetCfg> {
public:
    explicit FakeConfiguration(const Case& data) : data_(data) {}

    // Also a failed initialisation has to be undone.
    bool needsUninitialize() const { return needsUninitialize_; }

    HRESULT Initialize(PVOID) override {
        // A second attempt is allowed only after Uninitialize has undone the first, even if that
        // one failed.
        EXPECT_FALSE(needsUninitialize_);
        needsUninitialize_ = true;
        // With 1 failing initialisation, the first call compares 0 < 1 and fails, and the second
        // compares 1 < 1 and succeeds.
        return initializations_++ < data_.failingInitializations ? E_FAIL : S_OK;
    }
    HRESULT Uninitialize() override {
        // The one object left is the configuration itself, which the test holds on its stack.
        // Balanced references keep its count at 1 or more, so Release never deletes it.
        EXPECT_EQ(liveObjects, 1) << "the walk's objects are released first";
        needsUninitialize_ = false;
        return S_OK;
    }
    HRESULT FindComponent(LPCWSTR id, INetCfgComponent** component) override {
        *component = std::wstring_view(id) == L"FILTER" ? new FakeFilter(data_.paths) : nullptr;
        return *component != nullptr ? S_OK : S_FALSE;
    }
    NOT_USED(Apply)
    NOT_USED(Cancel)
    NOT_USED(EnumComponents, const GUID*, IEnumNetCfgComponent**)
    NOT_USED(QueryNetCfgClass, const GUID*, REFIID, void**)

private:
    const Case& data_;
    int initializations_ = 0;
    bool needsUninitialize_ = false;
};

TEST(BindingWalk, ADriverIsBoundWhenItsLastPathToTheAdapterIsEnabled) {
    // The adapter comes second on this path, behind a component of another class, so looking at
    // the first component alone would miss it.
    const PathData enabled{{{kOtherAdapter, GUID_DEVCLASS_NETSERVICE}, {kAdapter}}};
    const PathData disabled{{{kAdapter}}, false};
    const PathData elsewhere{{{kOtherAdapter}}};
    // Paths that lead elsewhere do not count, even a disabled one at the end, and a matching GUID
    // does not count if the component is not of the network adapter class. With 2 failing
    // initialisations a third attempt would succeed and report the driver as bound, so the walk
    // has to give up after the second.
    const Case cases[] = {
        {"among other paths", true, {elsewhere, enabled, {{{kOtherAdapter}}, false}}},
        {"another adapter", false, {elsewhere}},
        {"no adapter", false, {{{{kAdapter, GUID_DEVCLASS_NETSERVICE}}}}},
        {"disabled last", false, {enabled, disabled}},
        {"enabled last", true, {disabled, enabled}},
        {"second initialisation", true, {enabled}, 1},
        {"no initialisation", false, {enabled}, 2},
        {"unknown component", false, {enabled}, 0, "OTHER"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        FakeConfiguration configuration(each);
        EXPECT_EQ(isBoundInConfiguration(configuration, each.componentId, kAdapterName), each.bound);
        // Holds also where the walk stops early, at a failed initialisation or an unknown
        // component.
        EXPECT_FALSE(configuration.needsUninitialize());
    }
}

TEST(BindingWalk, TheSystemsOwnConfigurationKnowsNoMadeUpDriver) {
    EXPECT_FALSE(isDriverBound("FILTER", kAdapterName));
}

} // namespace
} // namespace kelcam2::platform
