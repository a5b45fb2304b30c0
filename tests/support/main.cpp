// The entry point of every test program. Tests broadcast and bind fixed ports, so none runs outside
// the private test network.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("KELCAM2_TEST_NETWORK") == nullptr) {
        std::fprintf(stderr, "Run this through ctest, or as: scripts/in-test-network %s\n", argv[0]);
        return EXIT_FAILURE;
    }
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
