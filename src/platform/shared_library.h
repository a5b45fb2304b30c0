// A shared library that is loaded at run time and stays loaded as long as its owner lives. An owner that
// goes under Windows' loader lock, in a DllMain, leaves it loaded.
#pragma once

#include <filesystem>

namespace kelcam2::platform {

class SharedLibrary {
public:
    // Looks in the folder, then along the system's search path. Folders that are not absolute are passed
    // over, so that nothing is ever loaded from the working directory.
    SharedLibrary(const std::filesystem::path& folder, const char* fileName);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The file that was loaded, with its whole path; empty when none was.
    std::filesystem::path path() const;

    // False when no library was loaded, or when it does not export the name.
    template <class Function>
    bool find(const char* name, Function*& function) const {
        function = handle_ != nullptr ? reinterpret_cast<Function*>(findSymbol(name)) : nullptr;
        return function != nullptr;
    }

private:
    void* findSymbol(const char* name) const;

    void* handle_ = nullptr;
};

} // namespace kelcam2::platform
