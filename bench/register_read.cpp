// A register read through the remote port, against a bare round trip to the same camera.
#include "bench/support/bare_socket.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"
#include "support/consumer.h"
#include "support/gvsp/packet_builder.h"

namespace kelcam2::bench {
namespace {

using namespace test;

constexpr int kRounds = 201;
constexpr int kReadsPerRound = 50;
constexpr std::size_t kAnswerSize = 12;

template <class Read>
double microsecondsPer(Read read) {
    const Microseconds time = timeOf([&] {
        for (int count = 0; count < kReadsPerRound; ++count) {
            read();
        }
    });
    return time.count() / kReadsPerRound;
}

const Measurement registerRead("register", [] {
    const TestCamera camera;
    Consumer library;
    PORT_HANDLE port = library.remotePort(library.openDevice(camera));
    const auto throughLibrary = [&] { library.readCamera(port, cam::kWidth); };

    BareSocket socket(kAnswerSize);
    const Endpoint control{camera.address(), cam::kControlPort};
    // The key, the flags and the opcode; the length and the request id; the address.
    const ByteVector command = bigEndianWords(
        {0x42U << 24 | cam::kWantsAcknowledge << 16 | cam::kReadReg, 4 << 16 | 1, cam::kWidth});
    const auto bare = [&] {
        socket.sendTo(control, command);
        if (socket.receive().size() != kAnswerSize) {
            throw std::runtime_error("the camera did not answer the bare read");
        }
    };

    print(
        "register read, against a bare round trip",
        compare(
            kRounds, [&] { return microsecondsPer(throughLibrary); }, [&] { return microsecondsPer(bare); }),
        "us", 1.3);
});

} // namespace
} // namespace kelcam2::bench
