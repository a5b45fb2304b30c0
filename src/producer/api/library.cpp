#include "producer/api/library.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/lifetime.h"
#include "producer/core/last_error.h"
#include "producer/modules/system/system.h"

namespace kelcam2 {
namespace {

struct Library {
    std::mutex libraryMutex; // guards the owner; held for the whole of an initialisation or a close
    OwnedModule<CTL> system;
};

Library& library() {
    static platform::ProcessWide<Library> instance;
    return *instance;
}

// What the exports see, without the lock: set only while the system module is fit for use.
constinit std::atomic<CTL*> published{nullptr};

} // namespace

CTL* systemObject() {
    return published;
}

GC_ERROR initLibrary() {
    const std::lock_guard lock(library().libraryMutex);
    if (library().system) {
        return fail(GC_ERR_RESOURCE_IN_USE, "multiple open attempt");
    }
    auto system = makeModule<CTL>();
    if (std::string errorText; !system->TInit(errorText)) {
        system.reset();
        return fail(GC_ERR_ERROR, errorText);
    }
    published = system.get();
    library().system = std::move(system);
    return GC_ERR_SUCCESS;
}

GC_ERROR closeLibrary() {
    const std::lock_guard lock(library().libraryMutex);
    if (published == nullptr) {
        return GC_ERR_NOT_INITIALIZED;
    }
    published = nullptr;
    library().system.reset();
    clearAllLastErrors();
    return GC_ERR_SUCCESS;
}

void abandonLibrary() {
    published = nullptr;
}

} // namespace kelcam2
