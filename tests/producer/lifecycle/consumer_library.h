// Runs a function where a consumer's library runs its static destructors: when this object unloads that
// library, or else at the end of the process. On Windows that is under the loader lock.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/shared_library.h"
#include "support/built_file.h"

namespace kelcam2::test {

class ConsumerLibrary {
public:
    explicit ConsumerLibrary(std::function<void()> cleanUp) : cleanUp_(std::move(cleanUp)) {
        void (*setCleanUp)(void (*)(void*), void*) = nullptr;
        if (!library_.find("setCleanUp", setCleanUp)) {
            throw std::runtime_error("Cannot load " CONSUMER_LIBRARY);
        }
        setCleanUp([](void* self) { static_cast<ConsumerLibrary*>(self)->cleanUp_(); }, this);
    }

private:
    std::function<void()> cleanUp_;
    platform::SharedLibrary library_{builtFile(CONSUMER_LIBRARY).parent_path(), "consumer_library.dll"};
};

} // namespace kelcam2::test
