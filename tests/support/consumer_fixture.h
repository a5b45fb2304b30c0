// The fixture of every test that goes through the exports: inside it they are called by their names.
#pragma once

#include <deque>

#include <gmock/gmock.h>

#include "support/consumer.h"

namespace kelcam2::test {

class ConsumerTest : public testing::Test, protected Consumer {
protected:
    using Consumer::Consumer;

    // Before the cameras go, so that the close does not wait for them.
    ~ConsumerTest() override {
        if (GCCloseLib != nullptr) {
            GCCloseLib();
        }
    }

    TestCamera& addCamera(const CameraOptions& options = {}) { return cameras_.emplace_back(options); }

    // Whether a call returned the code, and left it as the last error with this text.
    testing::AssertionResult failed(GC_ERROR result, GC_ERROR code, const std::string& errorText) const {
        if (result == code && lastError() == LastError{code, errorText}) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "it returned " << result << " with the last error " << lastError();
    }

private:
    std::deque<TestCamera> cameras_;
};

} // namespace kelcam2::test
