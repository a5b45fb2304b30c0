// The record of which addresses are live objects, and of what kind. A GenTL handle is the address of
// its object, so a stale or foreign one is refused here before anything dereferences it. A call that
// finds an object by its handle also keeps it alive: its owner withdraws the handle before it deletes
// the object, and the withdrawal waits until the calls inside have left.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace kelcam2 {

enum class HandleType { System, Interface, Device, RemoteDevice, Stream, Buffer, Event };

void registerHandle(const void* handle, HandleType type);

// Makes the handle unknown to new calls, lets `wakeCallers` end the waits of those inside, and returns
// once they have left. Runs while the whole object is still there; a handle without an entry passes.
void withdrawHandle(const void* handle, const std::function<void()>& wakeCallers = {});

// Says what the object was at the time of the call, and keeps nothing alive: for a caller that holds
// the lock under which such objects are deleted.
std::optional<HandleType> lookupHandle(const void* handle);

using AcceptedTypes = bool (*)(HandleType);

// For HandleUse. The first is true when it has taken hold of the object.
bool beginHandleUse(const void* handle, AcceptedTypes accepts);
void endHandleUse(const void* handle);

// A call's hold on the object behind a handle. The object's withdrawal waits until the hold ends.
template <class Object>
class HandleUse {
public:
    // Empty unless the handle is registered with an accepted type, and not being withdrawn.
    static HandleUse of(void* handle, AcceptedTypes accepts) {
        return beginHandleUse(handle, accepts) ? HandleUse(handle, static_cast<Object*>(handle))
                                               : HandleUse();
    }

    HandleUse() = default;
    HandleUse(HandleUse&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), object_(other.object_) {}
    HandleUse& operator=(HandleUse&&) = delete;
    ~HandleUse() { reset(); }

    void reset() {
        if (handle_ != nullptr) {
            endHandleUse(std::exchange(handle_, nullptr));
        }
    }

    explicit operator bool() const { return handle_ != nullptr; }
    Object& operator*() const { return *object_; }
    Object* operator->() const { return object_; }

    // The same hold, on the class that the caller knows the object to be.
    template <class Derived>
    HandleUse<Derived> as() && {
        auto* object = static_cast<Derived*>(object_);
        return HandleUse<Derived>(std::exchange(handle_, nullptr), object);
    }

private:
    template <class>
    friend class HandleUse;

    HandleUse(const void* handle, Object* object) : handle_(handle), object_(object) {}

    const void* handle_ = nullptr;
    Object* object_ = nullptr;
};

} // namespace kelcam2
