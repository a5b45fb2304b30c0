#include <algorithm>

#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

using Handles = std::vector<void*>;

struct Export {
    const char* name;
    Handles accepted;
    std::function<GC_ERROR(void*)> call;
};

// Every call here has a bad handle or a missing pointer, so none reaches a module.
class Frame : public ConsumerTest {
protected:
    // While the camera still answers.
    void TearDown() override { GCCloseLib(); }

    // These mark the pointers that an export needs, and checks before or after its handle.
    template <class T>
    T* early(T* pointer) {
        return needed(pointer, GC_ERR_INVALID_PARAMETER);
    }
    template <class T>
    T* late(T* pointer) {
        return needed(pointer, GC_ERR_INVALID_HANDLE);
    }

    // Passes null for the marked pointer of that number.
    GC_ERROR call(const Export& entry, void* handle, int withheld = -1) {
        marked_ = 0;
        withheld_ = withheld;
        return entry.call(handle);
    }

    void expectRefusals(const Export& entry);
    std::vector<Export> exports();

    TestCamera camera_;
    TL_HANDLE tl_ = openSystem();
    IF_HANDLE if_ = openInterface();
    DEV_HANDLE dev_ = openDevice(camera_);
    PORT_HANDLE remote_ = remotePort(dev_);
    DS_HANDLE ds_ = openStream(dev_);
    BUFFER_HANDLE buffer_ = queueBuffers(ds_, 1, 64).front();
    EVENT_HANDLE event_ = registerEvent(ds_, EVENT_NEW_BUFFER);

private:
    template <class T>
    T* needed(T* pointer, GC_ERROR withBadHandle) {
        if (marked_++ != withheld_) {
            return pointer;
        }
        resultWithBadHandle_ = withBadHandle;
        return nullptr;
    }

    int marked_ = 0;
    int withheld_ = -1;
    GC_ERROR resultWithBadHandle_ = GC_ERR_SUCCESS;

    char data_[16] = "text";
    size_t size_ = sizeof data_;
    INFO_DATATYPE type_ = 0;
    std::uint32_t count_ = 0;
    void* out_ = nullptr;
};

std::vector<Export> Frame::exports() {
    const Handles sources{tl_, if_, dev_, ds_, buffer_};
    const Handles ports{tl_, if_, dev_, remote_, ds_, buffer_};
    // clang-format off
#define ROW(name, accepted, ...) {#name, Handles{accepted}, [this](void* handle) { return name(handle __VA_OPT__(,) __VA_ARGS__); }}
    return {
        ROW(GCReadPort, ports, 0, early(data_), early(&size_)),
        ROW(GCWritePort, ports, 0, early(data_), early(&size_)),
        ROW(GCGetPortURL, ports, nullptr, nullptr),
        ROW(GCGetNumPortURLs, ports, early(&count_)),
        ROW(GCGetPortInfo, ports, 0, early(&type_), data_, early(&size_)),
        ROW(GCGetPortURLInfo, ports, 0, 0, early(&type_), data_, early(&size_)),
        ROW(GCRegisterEvent, sources, EVENT_ERROR, late(&out_)),
        ROW(GCUnregisterEvent, sources, EVENT_ERROR),

        ROW(EventGetData, event_, data_, early(&size_), 0),
        ROW(EventGetDataInfo, event_, data_, size_, 0, late(&type_), data_, late(&size_)),
        ROW(EventGetInfo, event_, 0, early(&type_), data_, early(&size_)),
        ROW(EventFlush, event_),
        ROW(EventKill, event_),

        ROW(TLClose, tl_),
        ROW(TLGetInfo, tl_, 0, late(&type_), data_, late(&size_)),
        ROW(TLGetNumInterfaces, tl_, late(&count_)),
        ROW(TLGetInterfaceID, tl_, 0, data_, late(&size_)),
        ROW(TLGetInterfaceInfo, tl_, data_, 0, late(&type_), data_, late(&size_)),
        ROW(TLOpenInterface, tl_, late(data_), late(&out_)),
        ROW(TLUpdateInterfaceList, tl_, nullptr, 0),
        ROW(TLCreateTestInterface, tl_, late(data_), late(&out_)),

        ROW(IFClose, if_),
        ROW(IFGetInfo, if_, 0, late(&type_), data_, late(&size_)),
        ROW(IFGetParentTL, if_, late(&out_)),
        ROW(IFGetNumDevices, if_, late(&count_)),
        ROW(IFGetDeviceID, if_, 0, data_, late(&size_)),
        ROW(IFUpdateDeviceList, if_, nullptr, 0),
        ROW(IFGetDeviceInfo, if_, late(data_), 0, late(&type_), data_, late(&size_)),
        ROW(IFOpenDevice, if_, late(data_), DEVICE_ACCESS_READONLY, late(&out_)),

        ROW(DevGetPort, dev_, late(&out_)),
        ROW(DevGetNumDataStreams, dev_, late(&count_)),
        ROW(DevGetDataStreamID, dev_, 0, data_, late(&size_)),
        ROW(DevOpenDataStream, dev_, late(data_), late(&out_)),
        ROW(DevGetInfo, dev_, 0, late(&type_), data_, late(&size_)),
        ROW(DevClose, dev_),
        ROW(DevGetParentIF, dev_, late(&out_)),

        ROW(DSAnnounceBuffer, ds_, late(data_), size_, nullptr, late(&out_)),
        ROW(DSAllocAndAnnounceBuffer, ds_, size_, nullptr, late(&out_)),
        ROW(DSFlushQueue, ds_, 0),
        ROW(DSStartAcquisition, ds_, 0, 1),
        ROW(DSStopAcquisition, ds_, 0),
        ROW(DSGetInfo, ds_, 0, early(&type_), data_, &size_),
        ROW(DSGetBufferID, ds_, 0, late(&out_)),
        ROW(DSClose, ds_),
        ROW(DSGetParentDev, ds_, late(&out_)),
        ROW(DSRevokeBuffer, ds_, early(buffer_), nullptr, nullptr),
        ROW(DSQueueBuffer, ds_, buffer_),
        ROW(DSGetBufferInfo, ds_, buffer_, 0, late(&type_), data_, late(&size_)),
        ROW(DSGetBufferChunkData, ds_, buffer_, nullptr, &size_),
        ROW(DSGetNumBufferParts, ds_, buffer_, &count_),
        ROW(DSGetBufferPartInfo, ds_, buffer_, 0, 0, &type_, data_, &size_),
    };
#undef ROW
    // clang-format on
}

// Each refusal leaves a last error that names the call, in place of the older failure before it.
void Frame::expectRefusals(const Export& entry) {
    SCOPED_TRACE(entry.name);
    const auto expectRefused = [&](GC_ERROR result, GC_ERROR code) {
        EXPECT_EQ(result, code);
        EXPECT_EQ(lastError(), namingLastError(entry.name, code));
        ASSERT_TRUE(failed(GCInitLib(), GC_ERR_RESOURCE_IN_USE, "multiple open attempt"));
    };
    for (void* handle : Handles{nullptr, this, tl_, if_, dev_, remote_, ds_, buffer_, event_}) {
        if (std::ranges::count(entry.accepted, handle) == 0) {
            expectRefused(call(entry, handle), GC_ERR_INVALID_HANDLE);
        }
    }
    for (int pointer = 0; pointer < marked_; ++pointer) {
        expectRefused(call(entry, entry.accepted.front(), pointer), GC_ERR_INVALID_PARAMETER);
        expectRefused(call(entry, this, pointer), resultWithBadHandle_);
    }
}

TEST_F(Frame, RefusesForeignHandlesAndMissingPointersInOrderAndNamesTheCall) {
    ASSERT_TRUE(failed(GCInitLib(), GC_ERR_RESOURCE_IN_USE, "multiple open attempt"));
    for (const Export& entry : exports()) {
        expectRefusals(entry);
    }

    char data[16]{};
    size_t size = sizeof data;
    size_t zero = 0;
    INFO_DATATYPE type = 0;
    const struct {
        const char* name;
        std::function<GC_ERROR()> call;
        GC_ERROR code;
    } others[] = {
        {"GCGetInfo", [&] { return GCGetInfo(0, nullptr, data, &size); }, GC_ERR_INVALID_PARAMETER},
        {"GCGetInfo", [&] { return GCGetInfo(0, &type, data, nullptr); }, GC_ERR_INVALID_PARAMETER},
        {"TLOpen", [&] { return TLOpen(nullptr); }, GC_ERR_INVALID_PARAMETER},
        {"GCReadPort", [&] { return GCReadPort(tl_, 0, data, &zero); }, GC_ERR_INVALID_PARAMETER},
        {"GCReadPortStacked", [&] { return GCReadPortStacked(tl_, nullptr, &size); },
         GC_ERR_INVALID_PARAMETER},
        {"GCWritePortStacked", [&] { return GCWritePortStacked(this, nullptr, nullptr); },
         GC_ERR_INVALID_PARAMETER},
        {"EventGetInfo", [&] { return EventGetInfo(event_, 0, &type, data, &zero); },
         GC_ERR_INVALID_PARAMETER},
        {"EventGetDataInfo", [&] { return EventGetDataInfo(event_, data, 0, 0, &type, data, &size); },
         GC_ERR_INVALID_PARAMETER},
        {"EventGetDataInfo", [&] { return EventGetDataInfo(event_, nullptr, size, 0, &type, data, &size); },
         GC_ERR_INVALID_HANDLE},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        ASSERT_TRUE(failed(GCInitLib(), GC_ERR_RESOURCE_IN_USE, "multiple open attempt"));
        EXPECT_EQ(other.call(), other.code);
        EXPECT_EQ(lastError(), namingLastError(other.name, other.code));
    }

    // GCGetLastError tells the last error, and its own refusals leave it.
    EXPECT_EQ(GCGetLastError(nullptr, data, &size), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(GCGetLastError(&type, data, nullptr), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(lastError(), namingLastError("EventGetDataInfo", GC_ERR_INVALID_HANDLE));
}

TEST_F(Frame, RefusesClosedModulesThenStaleHandlesThenEverything) {
    for (const auto& [handle, close] : {std::pair(ds_, DSClose), std::pair(dev_, DevClose),
                                        std::pair(if_, IFClose), std::pair(tl_, TLClose)}) {
        ASSERT_EQ(close(handle), GC_ERR_SUCCESS);
        for (const Export& entry : exports()) {
            if (entry.accepted == Handles{handle} && entry.name != std::string("TLCreateTestInterface")) {
                EXPECT_EQ(call(entry, handle), GC_ERR_INVALID_HANDLE) << entry.name;
            }
        }
        EXPECT_TRUE(failed(GCRegisterEvent(handle, EVENT_ERROR, nullptr), GC_ERR_INVALID_HANDLE,
                           "The device module is not opened."));
    }

    for (const Export& entry : exports()) {
        for (void* stale : {if_, dev_, remote_, ds_, buffer_, event_}) {
            EXPECT_EQ(call(entry, stale), GC_ERR_INVALID_HANDLE) << entry.name;
        }
    }

    ASSERT_EQ(GCCloseLib(), GC_ERR_SUCCESS);
    for (const Export& entry : exports()) {
        EXPECT_EQ(call(entry, entry.accepted.front(), 0), GC_ERR_NOT_INITIALIZED) << entry.name;
    }
    EXPECT_EQ(GCGetInfo(0, nullptr, nullptr, nullptr), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(GCGetLastError(nullptr, nullptr, nullptr), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(TLOpen(nullptr), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(GCCloseLib(), GC_ERR_NOT_INITIALIZED);
}

} // namespace
} // namespace kelcam2::test
