// How the library's life ends. An unload must release everything. The end of the process must touch
// nothing: other threads are then either dead with their locks held, or still inside our calls.
#pragma once

#include <utility>

namespace kelcam2::platform {

// Called by the entry point when the library is being unloaded from a process that lives on.
void beginUnload();
bool isUnloading();

// True while the calling thread holds Windows' loader lock: in the DllMain of any library, ours at an unload
// as well as a consumer's that closes ours in it. Then no library may be freed, and no thread begins or
// ends. Always false elsewhere.
bool holdsLoaderLock();

// Holds a process-wide object. It is destroyed by an unload, but not by the end of the process.
// Every static object with a destructor lives in one of these.
template <class T>
class ProcessWide {
public:
    template <class... Args>
    explicit ProcessWide(Args&&... args) : value_(std::forward<Args>(args)...) {}
    ~ProcessWide() {
        if (isUnloading()) {
            value_.~T();
        }
    }
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    T& operator*() { return value_; }
    T* operator->() { return &value_; }

private:
    union {
        T value_;
    };
};

} // namespace kelcam2::platform
