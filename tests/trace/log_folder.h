// A folder for the log of one test, and the tools to look into it.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>

#include "support/temp_folder.h"
#include "support/test_network.h"
#include "support/wait.h"

namespace kelcam2::test {

class LogFolder : public testing::Test {
protected:
    // Runs a command in the folder, and returns its output.
    std::string shell(const std::string& command) {
        if (!network_) {
            network_.emplace();
        }
        const ShellResult result =
            network_->run("cd " + TestNetwork::shellPath(folder.path()) + "; " + command);
        EXPECT_EQ(result.status, 0) << command;
        return result.output;
    }

    // Makes a subfolder that is a volume of its own.
    void mountVolume(const std::string& name, int sizeMiB) {
        shell("mkdir " + name + " && mount -t tmpfs -o size=" + std::to_string(sizeMiB) + "m none " + name);
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(folder / name); }

    // Both give plain newlines on every platform.
    std::string read(const std::string& name) const { return withoutReturns(readFile(folder / name)); }
    std::string unzip(const std::string& name) {
        shell("unzip -p " + name + " >unzipped");
        return read("unzipped");
    }

    [[nodiscard]] bool comesToHold(const std::string& name, const std::string& text) const {
        return eventually([&] { return read(name).find(text) != std::string::npos; });
    }

    TempFolder folder;

private:
    static std::string withoutReturns(std::string text) {
        std::erase(text, '\r');
        return text;
    }

    std::optional<TestNetwork> network_;
};

// The text with 9 for every digit, to compare what holds a time.
inline std::string shapeOf(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }, '9');
    return text;
}

// What follows the line of date and time that opens a report.
inline std::string afterDateLine(const std::string& report) {
    const std::size_t length = sizeof "Sat Dec 19 12:57:49 2026";
    EXPECT_THAT(shapeOf(report.substr(0, length)), testing::EndsWith("9 99:99:99 9999\n"));
    return report.substr(std::min(length, report.size()));
}

} // namespace kelcam2::test
