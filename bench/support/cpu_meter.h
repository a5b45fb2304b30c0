// What the Linux scheduler has counted for all threads of this program. Under Wine that includes the Wine
// server, which does part of every socket call, and the counts are exact where Wine's own are in ticks.
#pragma once

#include <sstream>

#include "bench/support/comparison.h"
#include "support/test_network.h"

namespace kelcam2::bench {

struct CpuUse {
    Nanoseconds time{};
    double wakeUps = 0;
};

class CpuMeter {
public:
    // A thread that ends during the work is not counted.
    template <class Work>
    CpuUse useOf(Work work) {
        const CpuUse before = total();
        work();
        const CpuUse after = total();
        return {after.time - before.time, after.wakeUps - before.wakeUps};
    }

private:
    CpuUse total() {
        // The test network shows no processes but its own.
        std::istringstream threads(shell_
                                       .run("for name in $(grep -lE '^(bench|wineserver)' /proc/[0-9]*/comm);"
                                            "do cat ${name%comm}task/*/schedstat; done")
                                       .output);
        CpuUse use;
        for (double running = 0, waiting = 0, slices = 0; threads >> running >> waiting >> slices;) {
            use.time += Nanoseconds(running);
            use.wakeUps += slices;
        }
        if (use.wakeUps == 0) {
            throw std::runtime_error("the kernel keeps no scheduler statistics");
        }
        return use;
    }

    test::TestNetwork shell_;
};

} // namespace kelcam2::bench
