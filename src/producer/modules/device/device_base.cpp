#include "producer/modules/device/device_base.h"

#include "kelcam2/extensions.h"
#include "platform/text.h"
#include "producer/descriptions/descriptions.h"
#include "producer/modules/stream/stream.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

constexpr PortWording kWording{.traceLabel = "Dev",
                               .failureLabel = "Iface",
                               .closedReadText = "Device port is not initialized.",
                               .closedWriteText = "Device module is not opened.",
                               .descriptionIsWriteProtected = false};

} // namespace

CDeviceBase::CDeviceBase(std::shared_ptr<EvisionDevice> client, IF_HANDLE parent)
    : CModulePort(HandleType::Device, kWording, deviceDescription(), kDeviceIdPrefix),
      parent_(parent),
      remoteDevice_(std::move(client), streams_),
      id_(kDeviceIdPrefix + remoteDevice_.getID()) {
    traceInfo("Device; ctor; called");
}

GC_ERROR CDeviceBase::GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) {
    const PortIdentity identity{
        .id = id_, .model = "KELCAM2-Device", .module = "TLDevice", .portName = "DevicePort"};
    return answerPortInfo(identity, command, reply);
}

GC_ERROR CDeviceBase::DevGetInfo(DEVICE_INFO_CMD command, const InfoReply& reply) {
    if (command == DEVICE_INFO_ID) {
        return SetReturnParam(reply, id_);
    }
    if (command == KELCAM2_DEVICE_INFO_HANDLE) {
        deviceModeUnlocked = true;
        return InfoValue::pointer(handle()).copyTo(reply);
    }
    const GC_ERROR result = remoteDevice_.getInfo(command, reply);
    if (result != GC_ERR_SUCCESS) {
        traceError("Device; DevGetInfo; getInfo failed with %d", result);
    } else if (reply.buffer != nullptr) {
        traceInfo("Device; DevGetInfo; called for iInfoCmd %d", command);
    }
    return result;
}

GC_ERROR CDeviceBase::DevGetPort(PORT_HANDLE& port) {
    port = remoteDevice_.handle();
    traceInfo("Device; DevGetPort; 0x%p", port);
    return GC_ERR_SUCCESS;
}

GC_ERROR CDeviceBase::DevGetParentIF(IF_HANDLE& parent) const {
    parent = parent_;
    return GC_ERR_SUCCESS;
}

GC_ERROR CDeviceBase::DevGetNumDataStreams(std::uint32_t& count) const {
    count = streams_.size();
    traceInfo("Device; DevGetNumDataStreams; %d", count);
    return GC_ERR_SUCCESS;
}

GC_ERROR CDeviceBase::DevGetDataStreamID(std::uint32_t index, char* id, size_t* size) const {
    if (id != nullptr && *size == 0) {
        return GC_ERR_INVALID_PARAMETER;
    }
    GC_ERROR result = GC_ERR_INVALID_INDEX;
    streams_.with(index, [&](const CStream& stream) {
        result = stream.DSGetInfo(STREAM_INFO_ID, {nullptr, id, size});
        if (result != GC_ERR_SUCCESS) {
            traceError("Device; DevGetDataStreamID; getInfo failed with %d", result);
        } else if (id != nullptr) {
            traceInfo("Device; DevGetDataStreamID; %s", stream.getID());
        }
    });
    if (result == GC_ERR_SUCCESS) {
        return result;
    }
    return fail(result, "DevGetDataStreamID",
                formatString("Invalid stream index %u for this device. Size of stream list %u", index,
                             streams_.size()));
}

GC_ERROR CDeviceBase::DevOpenDataStream(const char* id, DS_HANDLE& stream) {
    GC_ERROR result = GC_ERR_SUCCESS;
    const bool found = streams_.findStream(id, [&](CStream& named) {
        result = named.open();
        if (result == GC_ERR_SUCCESS || result == GC_ERR_RESOURCE_IN_USE) {
            stream = named.handle();
        }
    });
    if (!found) {
        return fail(GC_ERR_INVALID_ID, "DevOpenDataStream",
                    formatString("Data stream ID '%s' not valid.", id));
    }
    if (result == GC_ERR_SUCCESS) {
        traceInfo("Device; DevOpenDataStream; 0x%p", stream);
    } else if (result != GC_ERR_RESOURCE_IN_USE) {
        traceError("Device; DevOpenDataStream; open failed with %d", result);
    }
    return result;
}

} // namespace kelcam2
