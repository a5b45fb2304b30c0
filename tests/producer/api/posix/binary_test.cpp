#include <gmock/gmock.h>

#include <iterator>
#include <sstream>

#include "support/consumer.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

TEST(Binary, ExportsItsFunctionsAndNothingElse) {
#define KELCAM2_NAME(name, ordinal) #name,
    const std::vector<std::string> expected{KELCAM2_FOR_EACH_EXPORT(KELCAM2_NAME)};
    const std::string command = KELCAM2_NM " --dynamic --defined-only --format=just-symbols '" +
                                Consumer::builtLibrary().string() + "'";
    std::istringstream symbols(TestNetwork().run(command).output);
    const std::vector<std::string> exported{std::istream_iterator<std::string>(symbols), {}};
    EXPECT_THAT(exported, testing::UnorderedElementsAreArray(expected));
}

} // namespace
} // namespace kelcam2::test
