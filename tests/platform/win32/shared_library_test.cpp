#include "platform/shared_library.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/module_path.h"
#include "support/temp_folder.h"

namespace kelcam2::platform {
namespace {

constexpr const wchar_t* kHeldName = L"held_library.dll";

template <class Function>
Function* exported(HMODULE library, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The held library's own DllMain would run nested under the loader lock that every DllMain holds: that of
// a consumer's library that closes ours in it, as well as our own at an unload.
TEST(SharedLibrary, IsFreedWhenItsOwnerGoesButNotFromADllMain) {
    for (const bool fromDllMain : {false, true}) {
        SCOPED_TRACE(fromDllMain);
        const test::TempFolder folder;
        std::filesystem::copy_file(modulePath().replace_filename("holding_library.dll"),
                                   folder / "holding_library.dll");
        std::filesystem::copy_file(modulePath().replace_filename("module_path_library.dll"),
                                   folder.path() / kHeldName);
        HMODULE holder = LoadLibraryW((folder / "holding_library.dll").c_str());
        ASSERT_NE(holder, nullptr);
        exported<void(const wchar_t*, const char*)>(holder, "holdLibrary")(folder.path().c_str(),
                                                                           "held_library.dll");
        ASSERT_NE(GetModuleHandleW(kHeldName), nullptr);

        if (!fromDllMain) {
            exported<void()>(holder, "releaseLibrary")();
        }
        FreeLibrary(holder);

        HMODULE held = GetModuleHandleW(kHeldName);
        EXPECT_EQ(held != nullptr, fromDllMain);
        if (held != nullptr) {
            FreeLibrary(held);
        }
    }
}

} // namespace
} // namespace kelcam2::platform
