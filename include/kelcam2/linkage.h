/* What the public headers share: C linkage, the calling convention and the one-byte boolean. */
#ifndef KELCAM2_LINKAGE_H
#define KELCAM2_LINKAGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KELCAM2_BEGIN_C extern "C" {
#define KELCAM2_END_C }
#else
#define KELCAM2_BEGIN_C
#define KELCAM2_END_C
#endif

#ifdef _WIN32
#define GC_CALLTYPE __stdcall
#define GC_IMPORT_EXPORT
#else
#define GC_CALLTYPE
#define GC_IMPORT_EXPORT __attribute__((visibility("default")))
#endif

/* Declares an exported function, and P<name> as the type of a pointer to it. */
#define KELCAM2_EXPORT(result, name, parameters)         \
    GC_IMPORT_EXPORT result GC_CALLTYPE name parameters; \
    typedef result(GC_CALLTYPE* P##name) parameters

/* 0 is false, anything else true. */
typedef uint8_t bool8_t;

#endif
