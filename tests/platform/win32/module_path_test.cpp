/*
 * Loads a copy of a small library from a very deep folder and checks that the path it reports for
 * itself is complete.
 */
#include "platform/module_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace kelcam2::platform {
namespace {

TEST(ModulePath, IsWholeInAFolderOfMoreThanAThousandCharacters) {
    const test::TempFolder root;
    // Longer paths than MAX_PATH have to be given with this prefix.
    std::filesystem::path folder =
        LR"(\\?\)" + std::filesystem::absolute(root.path()).make_preferred().native();
    // Six nested folders, a to f, of 200 letters each make more than 1200 characters.
    for (wchar_t letter = L'a'; letter < L'g'; ++letter) {
        folder /= std::wstring(200, letter);
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "module_path_library.dll";
    std::filesystem::copy_file(modulePath().replace_filename("module_path_library.dll"), file);

    HMODULE library = LoadLibraryW(file.c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    const auto pathInto = reinterpret_cast<std::size_t (*)(wchar_t*, std::size_t)>(
        reinterpret_cast<void*>(GetProcAddress(library, "modulePathInto")));
    // The room to spare lets a path that is longer than expected show up whole.
    std::wstring path(2 * file.native().size(), L'\0');
    path.resize(pathInto(path.data(), path.size()));
    FreeLibrary(library);
    // The runtime's own removal stops at MAX_PATH.
    DeleteFileW(file.c_str());
    // Removes from the innermost folder outwards, as RemoveDirectoryW takes only empty ones. The 4
    // is the length of the prefix, so the loop stops at the root.
    for (std::filesystem::path inner = folder; inner.native().size() > root.path().native().size() + 4;
         inner = inner.parent_path()) {
        RemoveDirectoryW(inner.c_str());
    }

    EXPECT_GT(path.size(), 1200U);
    // Compared from the first backslash on, so a path without the prefix passes too.
    EXPECT_TRUE(file.native().ends_with(path.substr(path.find(L'\\')))) << pathToText(path);
}

} // namespace
} // namespace kelcam2::platform
