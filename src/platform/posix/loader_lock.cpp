#include "platform/lifetime.h"

namespace kelcam2::platform {

// The loader here lets a library be closed from within another one's destructors, and threads begin and
// end while it works.
bool holdsLoaderLock() {
    return false;
}

} // namespace kelcam2::platform
