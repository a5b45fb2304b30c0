#include "producer/modules/system/system_base.h"

#include <cstdarg>
#include <fstream>

#include "platform/module_path.h"
#include "platform/text.h"
#include "producer/descriptions/descriptions.h"
#include "producer/modules/system/config_file.h"
#include "trace/debug_trace.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

constexpr const char* kDisplayName = "Kelmor GEV TL";

constexpr PortWording kWording{.traceLabel = "TL",
                               .failureLabel = nullptr,
                               .closedReadText = "System module is not opened.",
                               .closedWriteText = "System module is not opened."};

std::string textOr(const std::filesystem::path& path, const char* unknown) {
    return path.empty() ? unknown : platform::pathToText(path);
}

std::string pathText(const std::filesystem::path& libraryFile) {
    return textOr(libraryFile, "unknown path");
}

std::string idOf(const std::filesystem::path& libraryFile) {
    return pathText(libraryFile) + "_" + kVersion;
}

void forwardTrace(const char* moduleName, int channel, int level, int userLevel, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    KHFramework::Debug::moduleTrace().trace(moduleName, channel, level, userLevel, format, arguments);
    va_end(arguments);
}

// The file's presence switches the log on; its content does not matter.
void checkTraceEnableFile(const std::filesystem::path& folder) {
    using namespace KHFramework::Debug;
    constexpr std::uint64_t kEveryLevel = 0xFF;
    if (!std::ifstream(folder / "kelmor_gige_enable.ini")) {
        return;
    }
    CDebugTrace& log = moduleTrace();
    log.deactivateOutput(TraceOutputDebugger);
    log.activateOutput(TraceOutputFile);
    log.setLevelMask(kEveryLevel);
    log.setOptions(TraceOptionTimestamp | TraceOptionTimestampDiff | TraceOptionPrefix | TraceOptionNewline);
    log.setFilePath(folder / "kelmor_gige.log");
    log.enable(true);
    traceCallback = forwardTrace;
}

} // namespace

CTLBase::CTLBase(std::filesystem::path libraryFile)
    : CModulePort(HandleType::System, kWording, systemDescription(), idOf(libraryFile)),
      libraryFile_(std::move(libraryFile)),
      id_(idOf(libraryFile_)) {
    traceInfo("%s; ctor; called", kDisplayName);
    if (traceCallback == nullptr) {
        checkTraceEnableFile(moduleFolder());
    }
}

CTLBase::~CTLBase() {
    traceInfo("%s; dtor; called", kDisplayName);
}

std::string CTLBase::traceName() const {
    return kDisplayName;
}

std::string CTLBase::path() const {
    return pathText(libraryFile_);
}

bool CTLBase::TLOpen() {
    const std::lock_guard lock(openMutex_);
    if (open_) {
        // The export answers GC_ERR_RESOURCE_IN_USE for false.
        (void)fail(GC_ERR_RESOURCE_IN_USE, "TLOpen", "Resource in use");
        return false;
    }
    locateConfigFile(moduleFolder());
    open_ = true;
    traceInfo("%s; TLOpen; called", kDisplayName);
    return true;
}

void CTLBase::TLClose() {
    const std::lock_guard lock(openMutex_);
    interfaces_.clear();
    if (open_.exchange(false)) {
        traceInfo("%s; TLClose; called", kDisplayName);
    }
}

GC_ERROR CTLBase::GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) {
    return answerPortInfo({.id = id_, .model = kModel, .module = TLSystemModuleName, .portName = "TLPort"},
                          command, reply);
}

GC_ERROR CTLBase::GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command, const InfoReply& reply) {
    return index == 0 ? CModulePort::GetPortURLInfo(index, command, reply) : GC_ERR_INVALID_INDEX;
}

GC_ERROR CTLBase::TLGetInfo(TL_INFO_CMD command, const InfoReply& reply) const {
    using Self = const CTLBase&;
    static constexpr InfoEntry<CTLBase> kInfo[] = {
        {TL_INFO_ID, [](Self self) { return InfoValue::text(self.id_); }},
        {TL_INFO_VENDOR, [](Self) { return InfoValue::text(kVendor); }},
        {TL_INFO_MODEL, [](Self) { return InfoValue::text(kModel); }},
        {TL_INFO_VERSION, [](Self) { return InfoValue::text(kVersion); }},
        {TL_INFO_TLTYPE, [](Self) { return InfoValue::text(TLTypeGEVName); }},
        {TL_INFO_NAME,
         [](Self self) { return InfoValue::text(textOr(self.libraryFile_.filename(), "unknown name")); }},
        {TL_INFO_PATHNAME, [](Self self) { return InfoValue::text(self.path()); }},
        {TL_INFO_DISPLAYNAME, [](Self) { return InfoValue::text(kDisplayName); }},
        {TL_INFO_CHAR_ENCODING, [](Self) { return InfoValue::int32(TL_CHAR_ENCODING_ASCII); }},
        {TL_INFO_GENTL_VER_MAJOR, [](Self) { return InfoValue::uint32(GenTLMajorVersion); }},
        {TL_INFO_GENTL_VER_MINOR, [](Self) { return InfoValue::uint32(GenTLMinorVersion); }},
    };
    const InfoValue value = lookUp(kInfo, command, *this, GC_ERR_NOT_IMPLEMENTED);
    if (value.isFailure()) {
        traceError("%s; TLGetInfo; Unsupported GCInfo parameter.", kDisplayName);
        return fail(GC_ERR_NOT_IMPLEMENTED, "Unsupported GCInfo parameter");
    }
    const GC_ERROR result = answerInfo(kDisplayName, "TLGetInfo", command, value, reply);
    if (result == GC_ERR_SUCCESS && reply.buffer != nullptr) {
        traceInfo("%s; TLGetInfo; called for iInfoCmd %d", kDisplayName, command);
    }
    return result;
}

GC_ERROR CTLBase::TLGetNumInterfaces(std::uint32_t& count) const {
    count = interfaces_.size();
    trace(count != 0 ? TraceLevel::Information : TraceLevel::Warning, "%s; TLGetNumInterfaces; %d",
          kDisplayName, count);
    return GC_ERR_SUCCESS;
}

GC_ERROR CTLBase::TLGetInterfaceID(std::uint32_t index, char* id, size_t* size) const {
    const auto listed = interfaces_.at(index);
    if (!listed) {
        return fail(
            GC_ERR_INVALID_INDEX, "TLGetInterfaceID",
            formatString("Invalid interface index %u. Num of interfaces %u", index, interfaces_.size()));
    }
    const GC_ERROR result = listed->IFGetInfo(INTERFACE_INFO_ID, {nullptr, id, size});
    if (result != GC_ERR_SUCCESS) {
        traceError("%s; TLGetInterfaceID; getInfo failed with %d (index %d)", kDisplayName, result, index);
    } else if (id != nullptr) {
        traceInfo("%s; TLGetInterfaceID; %s of index %d", kDisplayName, id, index);
    }
    return result;
}

GC_ERROR CTLBase::TLGetInterfaceInfo(const char* id, INTERFACE_INFO_CMD command, const InfoReply& reply) {
    const std::string wanted = id != nullptr ? id : "";
    const auto found = interfaces_.findInterface(wanted);
    if (!found) {
        return fail(GC_ERR_INVALID_ID, "TLGetInterfaceInfo", "Invalid interface id " + wanted);
    }
    const GC_ERROR result = found->IFGetInfo(command, reply);
    if (result != GC_ERR_SUCCESS) {
        traceError("%s; TLGetInterfaceInfo; getInfo failed with %d (id %s)", kDisplayName, result, wanted);
    } else if (reply.buffer != nullptr) {
        // Every interface info is a text.
        traceInfo("%s; TLGetInterfaceInfo; %s", kDisplayName, static_cast<const char*>(reply.buffer));
    }
    return result;
}

GC_ERROR CTLBase::TLOpenInterface(const char* id, IF_HANDLE& opened) {
    const auto found = interfaces_.findInterface(id);
    if (!found) {
        return fail(GC_ERR_INVALID_ID, "TLOpenInterface", formatString("Invalid interface id %s", id));
    }
    const bool wasClosed = found->open();
    opened = found->handle();
    traceInfo("%s; TLOpenInterface; 0x%p", kDisplayName, opened);
    return wasClosed ? GC_ERR_SUCCESS : GC_ERR_RESOURCE_IN_USE;
}

GC_ERROR CTLBase::TLUpdateInterfaceList(bool8_t* changed) {
    const bool hasChanged = interfaces_.update();
    if (changed != nullptr) {
        *changed = static_cast<bool8_t>(hasChanged);
    }
    traceInfo("%s; TLUpdateInterfaceList; has changed %s", kDisplayName, hasChanged ? "true" : "false");
    return GC_ERR_SUCCESS;
}

GC_ERROR CTLBase::TLCreateTestInterface(const char* description, IF_HANDLE& opened) {
    const auto created = interfaces_.addTestInterface(description);
    created->open();
    opened = created->handle();
    return GC_ERR_SUCCESS;
}

} // namespace kelcam2
