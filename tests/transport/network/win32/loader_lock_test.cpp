#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include "platform/module_path.h"
#include "support/temp_folder.h"

namespace kelcam2::test {
namespace {

template <class Function>
Function* exported(HMODULE library, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Stopping the socket library unloads others, which no DllMain may do: neither ours at an unload nor that of
// a consumer's library that closes ours in it.
TEST(NetworkShutdown, StopsTheSocketLibraryButNotFromADllMain) {
    for (const bool fromDllMain : {false, true}) {
        SCOPED_TRACE(fromDllMain);
        const TempFolder folder;
        HMODULE library =
            LoadLibraryW(platform::modulePath().replace_filename("network_library.dll").c_str());
        ASSERT_NE(library, nullptr);
        int stops = 0;
        ASSERT_TRUE(
            exported<bool(const wchar_t*, int*)>(library, "startNetworkHere")(folder.path().c_str(), &stops));

        if (!fromDllMain) {
            exported<void()>(library, "shutdownNetworkHere")();
        }
        FreeLibrary(library);

        EXPECT_EQ(stops, fromDllMain ? 0 : 1);
        if (stops == 0) {
            // The start that the library leaves until the process ends.
            WSACleanup();
        }
    }
}

} // namespace
} // namespace kelcam2::test
