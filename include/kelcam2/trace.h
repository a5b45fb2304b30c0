/* Trace control of kelcam2_gige.cti. These calls work at any time and from any thread, also before
 * GCInitLib. Each has a pointer type, for a consumer that loads the library at run time. */
#ifndef KELCAM2_TRACE_H
#define KELCAM2_TRACE_H

#include "kelcam2/linkage.h"

KELCAM2_BEGIN_C

/* Receives every trace line as a printf-style format with its arguments. The level is 1 (error),
 * 2 (warning) or 4 (information). It is called on the consumer's and on the library's threads, and
 * must not call back into the library. */
typedef void (*TraceCallback)(const char* moduleName, int channel, int level, int userLevel,
                              const char* format, ...);

/* These nine shape the library's own trace, which runs when kelmor_gige_enable.ini lies beside the
 * library and no callback is registered. */
KELCAM2_EXPORT(void, KHTLTraceActivateMaskError, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateMaskInformation, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateMaskWarning, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateOutputOptionPrefix, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateOutputOptionTimestamp, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateOutputOptionTimestampDiff, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateOutputToDebugger, (bool8_t on));
KELCAM2_EXPORT(void, KHTLTraceActivateOutputToFile, (bool8_t on, const char* path));
KELCAM2_EXPORT(bool8_t, KHTLTraceEnable, (bool8_t on));

/* Sends every line to the callback from now on; null switches tracing off. */
KELCAM2_EXPORT(void, KHTLTraceRegisterCallback, (TraceCallback callback));

KELCAM2_END_C

#endif
