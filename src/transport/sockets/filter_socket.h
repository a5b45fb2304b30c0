// A stream socket whose packets a filter driver takes off the adapter. The socket itself holds the port
// and sends the keep-alive datagrams.
#pragma once

#include <span>
#include <vector>

#include "transport/sockets/berkeley_socket.h"
#include "transport/sockets/filter_connector.h"

namespace kelcam2 {

class EvisionBlock;

// Bind it, then open one of the two kinds of stream. interrupt() does not reach a wait inside a driver.
class FilterSocket final : public BerkeleySocket {
public:
    explicit FilterSocket(Endpoint remote);
    ~FilterSocket() override;

    // The performance driver. EV_ERR_SOCKET when it opens no stream.
    EvisionStatus openPacketStream(std::uint16_t payloadBytesPerPacket, std::uint32_t bufferCount);

    // The performance driver's next packet; the sender is the remote end.
    EvisionStatus recv(std::chrono::milliseconds timeout, Datagram& datagram) override;

    // The older driver: opens its stream, announces the blocks and hands over those that are queued. The
    // blocks outlive the stream. EV_ERR_NO_BUFFERS without blocks, EV_ERR_RESOURCE when no stream opens.
    EvisionStatus openImageStream(FilterStreamParameters parameters, std::span<EvisionBlock* const> blocks);

    // Hands the older driver the blocks that were queued meanwhile, and asks it for a finished image. That
    // block is then in the delivered state, and the index is its place among those of openImageStream().
    // EV_ERR_TIMEOUT when there is none.
    EvisionStatus waitImage(std::uint32_t& bufferIndex);

    // Closes the stream that is open, if any. From then on no driver writes to a buffer.
    void closeStream();

private:
    void handOverQueuedBlocks();

    DriverStream packetStream_ = nullptr;
    DriverStream imageStream_ = nullptr;
    std::vector<EvisionBlock*> blocks_;
};

} // namespace kelcam2
