#include <gmock/gmock.h>
#include <windows.h>

#include <iterator>
#include <sstream>

#include "support/consumer.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

// The words that a sed script picks from the library's headers.
std::vector<std::string> fromHeaders(const std::string& script) {
    const std::string library = TestNetwork::shellPath(Consumer::builtLibrary());
    std::istringstream words(
        TestNetwork().run(KELCAM2_OBJDUMP " -p '" + library + "' | sed -n '" + script + "'").output);
    return {std::istream_iterator<std::string>(words), {}};
}

TEST(Binary, ExportsItsFunctionsAtTheirOrdinalsAndImportsOnlySystemLibraries) {
#define KELCAM2_PAIR(name, ordinal) {#name, ordinal},
    const std::pair<const char*, int> exports[] = {KELCAM2_FOR_EACH_EXPORT(KELCAM2_PAIR)};
    const Consumer consumer;
    HMODULE library = GetModuleHandleW(consumer.libraryPath().c_str());
    ASSERT_NE(library, nullptr);
    std::vector<std::string> names;
    for (const auto& [name, ordinal] : exports) {
        EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)), GetProcAddress(library, name)) << name;
        names.emplace_back(name);
    }
    EXPECT_THAT(fromHeaders(R"(/^\[Ordinal.Name Pointer\] Table/,/^$/s/^\t\[.* //p)"),
                testing::UnorderedElementsAreArray(names));

    const std::vector<std::string> imports = fromHeaders(R"(s/.*DLL Name: \(.*\)/\L\1/p)");
    EXPECT_THAT(imports, testing::Contains("kernel32.dll"));
    EXPECT_THAT(imports, testing::IsSubsetOf({"advapi32.dll", "iphlpapi.dll", "kernel32.dll", "msvcrt.dll",
                                              "ole32.dll", "ws2_32.dll"}));
}

} // namespace
} // namespace kelcam2::test
