// The library's one system module, from GCInitLib to GCCloseLib or the unload.
#pragma once

#include "kelcam2/gentl.h"

namespace kelcam2 {

class CTL;

// Null while the library is not initialised.
CTL* systemObject();

[[nodiscard]] GC_ERROR initLibrary();

// Every other module hangs below the system module, so this releases all that the consumer left behind.
[[nodiscard]] GC_ERROR closeLibrary();

// Releases nothing and takes no lock, but from now on the library counts as not initialised.
void abandonLibrary();

} // namespace kelcam2
