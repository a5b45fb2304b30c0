// A test's session with camera_lab. What the session made there ends with it.
#pragma once

#include <mutex>

#include "support/camera/connection.h"

namespace kelcam2::test {

class LabConnection {
public:
    // Waits until the lab has tidied up.
    ~LabConnection() {
        cam::Message request;
        request.add(cam::Operation::Close);
        connection_.send(request);
        connection_.receive();
    }

    // The types must be exactly those of the lab's function.
    template <class Result = void, class... Arguments>
    Result call(cam::Operation operation, const Arguments&... arguments) {
        cam::Message request;
        request.add(operation);
        (request.add(arguments), ...);

        const std::lock_guard lock(mutex_);
        auto reply = connection_.send(request) ? connection_.receive() : std::nullopt;
        if (!reply) {
            throw std::runtime_error("camera_lab has gone");
        }
        if (const auto error = reply->take<std::string>(); !error.empty()) {
            throw std::runtime_error("camera_lab: " + error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return reply->take<Result>();
        }
    }

private:
    std::mutex mutex_; // guards connection_ from a request to its reply
    cam::Connection connection_;
};

} // namespace kelcam2::test
