#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelcam2::test {

TempFolder::TempFolder() {
    // The launcher gives every run a scratch folder that Linux and Wine both reach by this name.
    const char* scratch = std::getenv("KELCAM2_SCRATCH");
    const auto parent =
        std::filesystem::absolute(scratch != nullptr ? scratch : std::filesystem::temp_directory_path());
    int number = 0;
    do {
        path_ = (parent / ("folder" + std::to_string(++number))).make_preferred();
    } while (!std::filesystem::create_directory(path_));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace kelcam2::test
