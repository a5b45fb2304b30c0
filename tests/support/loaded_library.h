// A library as a consumer holds it: loaded from one file, and freed when its owner goes, wherever that is.
// A consumer may free it in its own DllMain, where the library's own loader would leave a library loaded.
#pragma once

#include <filesystem>

namespace kelcam2::test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::filesystem::path& file);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // False when the file was not loaded, or does not export the name.
    template <class Function>
    bool find(const char* name, Function*& function) const {
        function = reinterpret_cast<Function*>(findSymbol(name));
        return function != nullptr;
    }

private:
    void* findSymbol(const char* name) const;

    void* handle_;
};

} // namespace kelcam2::test
