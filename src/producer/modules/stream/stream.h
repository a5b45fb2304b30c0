// The data stream of one of a camera's stream channels. It agrees the packet size with the camera, runs the
// acquisition, and takes finished blocks from the packet handler.
#pragma once

#include <functional>

#include "platform/checked_format.h"
#include "producer/modules/stream/driver_statistics.h"
#include "producer/modules/stream/packet_sizes.h"
#include "producer/modules/stream/stream_base.h"
#include "producer/modules/stream/throughput_meter.h"
#include "transport/gvcp/device.h"
#include "transport/gvsp/stream_handler.h"

namespace kelcam2 {

class CStream final : public CStreamBase {
public:
    CStream(std::uint32_t channel, StreamParent& parent);
    ~CStream() override;

    // GC_ERR_RESOURCE_IN_USE, without a last error, when the stream is open already.
    [[nodiscard]] GC_ERROR open();
    void DSClose();

    [[nodiscard]] GC_ERROR DSStartAcquisition(ACQ_START_FLAGS flags, std::uint64_t count);
    [[nodiscard]] GC_ERROR DSStopAcquisition(ACQ_STOP_FLAGS flags);

    const PacketSizes& packetSizes() const { return packetSizes_; }

    // Calls the function, which writes the size into the camera's packet size register and returns the
    // camera's answer. A running acquisition is stopped for it and started again with the blocks still
    // outstanding, whether or not the camera took the size. Fails only when that start does: the
    // acquisition has stopped then, and the last error says so. The stream need not be open.
    [[nodiscard]] GC_ERROR changePacketSize(std::uint32_t size, const std::function<EvisionStatus()>& write);

private:
    // The values of the StreamDriverModel feature.
    enum class DriverModel : std::uint32_t { Socket = 0, Filter = 1 };

    std::uint64_t getUnderrunCount() const override;
    std::uint64_t getStartedCount() const override;
    bool tellsWhenAcquiring() const override;
    [[nodiscard]] GC_ERROR purge(ACQ_QUEUE_TYPE operation, const std::function<void()>& moveBuffers) override;

    // Opening and closing, under controlMutex_.
    void chooseDriverModel(EvisionDevice& client);
    [[nodiscard]] GC_ERROR agreePacketSize(EvisionDevice& client);
    EvisionStatus readPacketSize(EvisionDevice& client);
    EvisionStatus writeConfiguredPacketSize(EvisionDevice& client);
    [[nodiscard]] GC_ERROR readTickFrequency(EvisionDevice& client);
    [[nodiscard]] GC_ERROR failAccess(const char* operation, platform::Format<EvisionStatus> text,
                                      EvisionStatus status) const;
    void createStreamHandler();
    void deleteStreamHandler() { replaceStreamHandler(nullptr); }
    void replaceStreamHandler(std::unique_ptr<EvisionStreamHandler> handler);
    void release();

    SocketType socketType() const;
    bool usesDriver(FilterDriver driver) const;

    // Acquiring, under controlMutex_ except for the delivery.
    [[nodiscard]] GC_ERROR startAcquisition(std::uint64_t count);
    [[nodiscard]] GC_ERROR openChannel();
    std::uint32_t adoptCamerasPacketSize();
    void prepareBuffers(std::uint32_t packetSize);
    void stopAcquisition(ACQ_STOP_FLAGS flags);
    void closeChannel(FlushMode mode);
    // Stops the acquisition, runs the function and starts again. A failure to start again sets the last
    // error for the operation, which says that the acquisition has stopped after the occasion.
    [[nodiscard]] GC_ERROR interruptAcquisition(const char* operation, const char* occasion,
                                                const std::function<void()>& meanwhile);
    void handleBlock(std::uint32_t bufferIndex);

    // The port.
    RegisterTable streamRegisters();
    RegisterTable resendRegisters();
    RegisterTable statisticRegisters();
    [[nodiscard]] GC_ERROR setDriverModel(std::uint32_t value);
    Register handlerSetting(std::uint32_t (EvisionStreamHandler::*get)() const,
                            void (EvisionStreamHandler::*set)(std::uint32_t));
    void setInHandler(void (EvisionStreamHandler::*set)(std::uint32_t), std::uint32_t value);
    std::uint64_t getStatistic(Statistic which) const;
    double getBitrate() const;
    void resetStatistics();

    PacketSizes packetSizes_;
    std::atomic<DriverModel> driverModel_{DriverModel::Socket};
    std::atomic<FilterDriver> boundDriver_{FilterDriver::None};
    std::atomic<bool> onTestInterface_{false};

    // What the port shows of four process-wide settings, which other streams may change meanwhile.
    Settings::Number firstResendWaitPackets_{settings.firstResendWaitPackets.load()};
    Settings::Number firstResendWaitPacketsDualLink_{settings.firstResendWaitPacketsDualLink.load()};
    Settings::Number nextResendWaitPackets_{settings.nextResendWaitPackets.load()};
    Settings::Number nextResendWaitPacketsDualLink_{settings.nextResendWaitPacketsDualLink.load()};

    // Guarded by controlMutex_. The client is the one on which the channel was opened, and is null while
    // the stream does not receive; the device may have been given another one since.
    std::shared_ptr<EvisionDevice> receivingClient_;
    ACQ_START_FLAGS startFlags_ = ACQ_START_FLAGS_DEFAULT;

    // Guarded by mutex_, under which every block is delivered and its chunks parsed.
    std::uint64_t handledBlocks_ = 0;
    ChunkLayouts chunkLayouts_;
    DriverStatistics driverStatistics_;
    ThroughputMeter throughput_{settings.throughputCalculationEntries};

    // There while the stream is open. Changed under both locks, so either one keeps it.
    std::unique_ptr<EvisionStreamHandler> handler_;
};

} // namespace kelcam2
