// The trace-control exports. They take no library lock, so they work before GCInitLib and after GCCloseLib.
#include "kelcam2/trace.h"
#include "trace/debug_trace.h"
#include "trace/trace.h"

using namespace KHFramework::Debug;

// bool8_t is a byte, not a bool, so here and below any value but 0 switches on, 2 as well as 1.
void GC_CALLTYPE KHTLTraceActivateMaskError(bool8_t on) {
    moduleTrace().activateLevel(TraceMaskError, on != 0);
}

void GC_CALLTYPE KHTLTraceActivateMaskInformation(bool8_t on) {
    moduleTrace().activateLevel(TraceMaskInformation, on != 0);
}

void GC_CALLTYPE KHTLTraceActivateMaskWarning(bool8_t on) {
    moduleTrace().activateLevel(TraceMaskWarning, on != 0);
}

void GC_CALLTYPE KHTLTraceActivateOutputOptionPrefix(bool8_t on) {
    moduleTrace().activateOption(TraceOptionPrefix, on != 0);
}

void GC_CALLTYPE KHTLTraceActivateOutputOptionTimestamp(bool8_t on) {
    moduleTrace().activateOption(TraceOptionTimestamp, on != 0);
}

void GC_CALLTYPE KHTLTraceActivateOutputOptionTimestampDiff(bool8_t on) {
    moduleTrace().activateOption(TraceOptionTimestampDiff, on != 0);
}

void GC_CALLTYPE KHTLTraceActivateOutputToDebugger(bool8_t on) {
    if (on != 0) {
        moduleTrace().activateOutput(TraceOutputDebugger);
    } else {
        moduleTrace().deactivateOutput(TraceOutputDebugger);
    }
}

// The path counts only when switching on; switching off ignores it.
void GC_CALLTYPE KHTLTraceActivateOutputToFile(bool8_t on, const char* path) {
    if (on == 0) {
        moduleTrace().deactivateOutput(TraceOutputFile);
    } else if (moduleTrace().setFilePath(path)) {
        // The output starts only after the path has been accepted. If it is refused, this function
        // changes no output, and the consumer is not told, as nothing is returned.
        moduleTrace().activateOutput(TraceOutputFile);
    }
}

bool8_t GC_CALLTYPE KHTLTraceEnable(bool8_t on) {
    moduleTrace().enable(on != 0);
    // The result is a constant and says nothing about the state before or after.
    return 1;
}

void GC_CALLTYPE KHTLTraceRegisterCallback(TraceCallback callback) {
    // There is room for one callback, so a new one replaces the last.
    kelcam2::traceCallback = callback;
}
