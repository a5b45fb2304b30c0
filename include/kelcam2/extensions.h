/* What kelcam2_gige.cti offers beyond GenTL. */
#ifndef KELCAM2_EXTENSIONS_H
#define KELCAM2_EXTENSIONS_H

#include "kelcam2/gentl.h"

KELCAM2_BEGIN_C

enum KELCAM2_EXTENSION_IDS {
    /* An event type of the interface: a camera appeared or vanished. Its data is a PnPRecord. */
    KELCAM2_EVENT_PLUG_AND_PLAY = 1000,

    /* A device info command: answers the device's handle, open or not. From then on the port of
     * every device, and the port info of every remote device, answer before the device is opened. */
    KELCAM2_DEVICE_INFO_HANDLE = 1001,

    /* A stop flag: blocks that are still pending are not delivered, and the buffers that were being
     * filled return to the queue. As a start flag it acts as the default. */
    KELCAM2_ACQ_FLAGS_KEEP_PENDING = 1000
};

enum KELCAM2_PNP_STATES { KELCAM2_PNP_REMOVED = 0, KELCAM2_PNP_ADDED = 1 };

/* The texts are padded with NULs; one that fills its field has none. */
typedef struct PnPRecord {
    char eventType[16]; /* "1000" */
    uint32_t state;
    char deviceId[256];
    char serialNumber[256];
} PnPRecord;

/* Creates and opens an interface on the loopback address whose data streams deliver synthetic images.
 * A process on the same host plays the camera at 127.0.0.1 port 3956. With the description
 * "KelmorProducerTestIf" the camera is controlled at the port that its discovery answer came from. */
KELCAM2_EXPORT(GC_ERROR, TLCreateTestInterface,
               (TL_HANDLE hTL, const char* sDescription, IF_HANDLE* phIface));

KELCAM2_END_C

#endif
