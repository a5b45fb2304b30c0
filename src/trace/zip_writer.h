// Writes a ZIP archive that holds one file, compressed with DEFLATE.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace KHFramework::Debug {

enum class ZipResult { Complete, Cancelled, CreateFailed, ReadFailed, WriteFailed, DeflateFailed, TooLarge };

const char* nameOf(ZipResult result);

struct ZipEntry {
    std::filesystem::path source;
    std::u8string name;
    std::tm modified{};
};

// Creates or replaces the archive, asking now and then whether to give up. Complete means that it has
// also been closed without an error; after anything else an unusable archive may be left.
ZipResult writeZip(const std::filesystem::path& archive, const ZipEntry& entry,
                   const std::function<bool()>& cancelled);

} // namespace KHFramework::Debug
