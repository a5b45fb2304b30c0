/* Compiles only while the public headers keep the layouts that consumers are built against. */
#include "kelcam2/extensions.h"
#include "kelcam2/gentl.h"
#include "kelcam2/trace.h"

#define HAS_SIZE(type, size) typedef char type##_has_its_size[sizeof(type) == (size) ? 1 : -1]
#define LIES_AT(type, field, offset) \
    typedef char type##_has_##field[offsetof(type, field) == (offset) ? 1 : -1]

HAS_SIZE(bool8_t, 1);
HAS_SIZE(GC_ERROR, 4);
HAS_SIZE(INFO_DATATYPE, 4);

HAS_SIZE(EVENT_NEW_BUFFER_DATA, 16);
LIES_AT(EVENT_NEW_BUFFER_DATA, pUserPointer, 8);

HAS_SIZE(PORT_REGISTER_STACK_ENTRY, 24);
LIES_AT(PORT_REGISTER_STACK_ENTRY, pBuffer, 8);
LIES_AT(PORT_REGISTER_STACK_ENTRY, Size, 16);

HAS_SIZE(SINGLE_CHUNK_DATA, 24);
LIES_AT(SINGLE_CHUNK_DATA, ChunkOffset, 8);
LIES_AT(SINGLE_CHUNK_DATA, ChunkLength, 16);

HAS_SIZE(PnPRecord, 532);
LIES_AT(PnPRecord, state, 16);
LIES_AT(PnPRecord, deviceId, 20);
LIES_AT(PnPRecord, serialNumber, 276);
