// Which register of the data stream's port shows which statistic.
#pragma once

#include <algorithm>
#include <array>

#include "kelcam2/stream_registers.h"
#include "transport/gvsp/statistics.h"

namespace kelcam2 {

// One row ties a register address to the statistic read there. It does not promise that the value
// is ever counted: DriverStatistics::get(), for one, answers zero for a statistic it does not work
// out.
struct StatisticRegister {
    std::uint64_t address;
    Statistic statistic;
};

// The rows may stand in any order, since the check below goes by the statistic and not by the
// position. A new statistic needs an enum value before Count and a row here; with the enum value
// alone the build stops. Addresses are not compared by that check, so two rows with the same
// address would pass it.
inline constexpr StatisticRegister kStatisticRegisters[] = {
    {KELCAM2_DS_DATA_BLOCK_COMPLETE, Statistic::DataBlockComplete},
    {KELCAM2_DS_DATA_BLOCK_MISSING, Statistic::DataBlockMissing},
    {KELCAM2_DS_DATA_BLOCK_DROPPED_BUFFER_UNDERRUN, Statistic::DataBlockDroppedBufferUnderrun},
    {KELCAM2_DS_DATA_BLOCK_DROPPED_RESEND_UNDERRUN, Statistic::DataBlockDroppedResendUnderrun},
    {KELCAM2_DS_DATA_BLOCK_DROPPED_TRANSMITTER, Statistic::DataBlockDroppedTransmitter},
    {KELCAM2_DS_DATA_BLOCK_ALWAYS_PREVIOUSLY_PURGED, Statistic::DataBlockAlwaysPreviouslyPurged},
    {KELCAM2_DS_DATA_BLOCK_TEST_DB_RECEIVED, Statistic::DataBlockTestDBReceived},
    {KELCAM2_DS_STATE_BUFFER_PACKET_DROPPED, Statistic::StateBufferPacketDropped},
    {KELCAM2_DS_PACKET_RESEND_REQUEST_SINGLE, Statistic::PacketResendRequestSingle},
    {KELCAM2_DS_PACKET_RESEND_RECEIVE, Statistic::PacketResendReceive},
    {KELCAM2_DS_PACKET_DROPPED_RECEIVE_TWICE, Statistic::PacketDroppedReceiveTwice},
    {KELCAM2_DS_PACKET_RECEIVE_COMPLETE, Statistic::PacketReceiveComplete},
    {KELCAM2_DS_PACKET_RECEIVE_INCOMPLETE, Statistic::PacketReceiveIncomplete},
    {KELCAM2_DS_PACKET_RESEND_REQUEST_THRESHOLD, Statistic::PacketResendRequestThreshold},
    {KELCAM2_DS_PACKET_RESEND_REQUEST_TIMEOUT, Statistic::PacketResendRequestTimeout},
    {KELCAM2_DS_PACKET_RESEND_REQUEST_TRAILER_MISSING, Statistic::PacketResendRequestTrailerMissing},
    {KELCAM2_DS_PACKET_OUTSIDE_HOST_DATA_BLOCK_WINDOW_SIZE, Statistic::PacketOutsideHostDataBlockWindowSize},
    {KELCAM2_DS_PACKET_STATUS_SUCCESS, Statistic::PacketStatusSuccess},
    {KELCAM2_DS_PACKET_STATUS_PACKET_RESEND, Statistic::PacketStatusPacketResend},
    {KELCAM2_DS_PACKET_STATUS_PACKET_UNAVAILABLE, Statistic::PacketStatusPacketUnavailable},
    {KELCAM2_DS_PACKET_STATUS_PACKET_NOT_YET_AVAILABLE, Statistic::PacketStatusPacketNotYetAvailable},
    {KELCAM2_DS_PACKET_STATUS_PACKET_AND_PREV_REMOVED_FROM_MEMORY,
     Statistic::PacketStatusPacketAndPrevRemovedFromMemory},
    {KELCAM2_DS_PACKET_STATUS_PACKET_TEMPORARILY_UNAVAILABLE,
     Statistic::PacketStatusPacketTemporarilyUnavailable},
    {KELCAM2_DS_PACKET_STATUS_PACKET_REMOVED_FROM_MEMORY, Statistic::PacketStatusPacketRemovedFromMemory},
    {KELCAM2_DS_PACKET_STATUS_UNKNOWN_ERROR, Statistic::PacketStatusUnknownError},
    {KELCAM2_DS_PACKET_STATUS_ERROR, Statistic::PacketStatusError},
    {KELCAM2_DS_PACKET_STATUS_FLAG_RESEND_RANGE_ERROR, Statistic::PacketStatusFlagResendRangeError},
    {KELCAM2_DS_PACKET_STATUS_FLAG_PREVIOUS_BLOCK_DROPPED, Statistic::PacketStatusFlagPreviousBlockDropped},
    {KELCAM2_DS_MAX_HOST_DATA_BLOCK_WINDOW_SIZE, Statistic::MaxHostDataBlockWindowSize},
    {KELCAM2_DS_PACKET_RESEND_REQUEST_RANGE, Statistic::PacketResendRequestRange},
    {KELCAM2_DS_PACKET_RESEND_REQUEST_TIMEOUT_THRESHOLD, Statistic::PacketResendRequestTimeoutThreshold},
    {KELCAM2_DS_SPURIOUS_SOCKET_RECEIVE_HANDLED, Statistic::SpuriousSocketReceiveHandled},
    {KELCAM2_DS_STATE_BUFFER_UNDERRUN, Statistic::StateBufferUnderrun},
    {KELCAM2_DS_STATE_BUFFER_UNCHAINING, Statistic::StateBufferUnchaining},
    {KELCAM2_DS_STATE_BUFFER_PURGING, Statistic::StateBufferPurging},
    {KELCAM2_DS_DATA_BLOCK_IN_COMPLETE, Statistic::DataBlockInComplete},
    {KELCAM2_DS_DURATION_DB_RECEIVE_MIN, Statistic::Duration_DB_Receive_Min},
    {KELCAM2_DS_DURATION_DB_RECEIVE_MAX, Statistic::Duration_DB_Receive_Max},
    {KELCAM2_DS_STATE_BUFFER_INSUFFICIENT_BUFFER_SIZE, Statistic::StateBufferInsufficientBufferSize},
    {KELCAM2_DS_PACKET_STATUS_UNEXPECTED_BLOCK_ID_MODE_RECEIVED,
     Statistic::PacketStatusUnexpectedBlockIDModeReceived},
    {KELCAM2_DS_DATA_BLOCK_PREVIOUS_BLOCK_DROPPED, Statistic::DataBlockPreviousBlockDropped},
};

// The statistics enum, this table and the description name the same counters: the description test
// holds the table to the description, and this the table to the enum.
static_assert(
    [] {
        // One counter for each enum value, all starting at zero. This relies on the values running
        // from 0 to Count - 1 without a hole: a hole would keep its zero and fail the check,
        // although no statistic is missing.
        std::array<int, static_cast<std::size_t>(Statistic::Count)> rows{};
        for (const StatisticRegister& row : kStatisticRegisters) {
            // A value at or beyond Count would index past the array. That is not allowed in a
            // constant expression, so it too stops the build instead of writing out of bounds.
            ++rows[static_cast<std::size_t>(row.statistic)];
        }
        // Exactly one, so that both a forgotten row and a doubled one are found. If the row for
        // PacketStatusError were copied from the one above it and kept PacketStatusUnknownError,
        // the total number of rows would still be right, but the two counts would be 0 and 2.
        return std::ranges::all_of(rows, [](int count) { return count == 1; });
    }(),
    "every statistic has one row");

} // namespace kelcam2
