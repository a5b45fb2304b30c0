#include "support/test_network.h"

#include "support/lab_connection.h"

namespace kelcam2::test {

using cam::Operation;

TestNetwork::TestNetwork() : lab_(std::make_unique<LabConnection>()) {}

TestNetwork::~TestNetwork() = default;

void TestNetwork::addHostAddress(std::uint32_t address, std::uint32_t mask) {
    lab_->call(Operation::ChangeHostAddress, std::string("add"), address, mask);
}

void TestNetwork::removeHostAddress(std::uint32_t address, std::uint32_t mask) {
    lab_->call(Operation::ChangeHostAddress, std::string("delete"), address, mask);
}

void TestNetwork::addSecondAdapter() {
    lab_->call(Operation::AddSecondAdapter);
}

void TestNetwork::removeSecondAdapter() {
    lab_->call(Operation::RemoveSecondAdapter);
}

void TestNetwork::send(const StrayDatagram& datagram) {
    lab_->call(Operation::Send, datagram);
}

void TestNetwork::startTrickle(const StrayDatagram& datagram, std::chrono::milliseconds interval) {
    lab_->call(Operation::StartTrickle, datagram, interval);
}

void TestNetwork::stopTrickles() {
    lab_->call(Operation::StopTrickles);
}

void TestNetwork::sendDhcpRequest(std::uint64_t mac) {
    constexpr std::uint16_t kServerPort = 67;
    constexpr std::uint16_t kClientPort = 68;
    cam::Buffer request(244);
    cam::put<std::uint32_t>(request, 0, 0x01'01'06'00); // a request, from a six-byte Ethernet address
    cam::put<std::uint64_t>(request, 28, mac << 16);
    cam::put<std::uint64_t>(request, 236, 0x63825363'350101'FF); // the options: cookie, DISCOVER, end
    send({.from = {cam::kStranger, kClientPort}, .to = {cam::kBroadcast, kServerPort}, .bytes = request});
}

ShellResult TestNetwork::run(const std::string& command) {
    return lab_->call<ShellResult>(Operation::Run, command);
}

std::string TestNetwork::shellPath(const std::filesystem::path& path) {
    // Wine shows the root folder as a drive.
    return "/" + std::filesystem::absolute(path).relative_path().generic_string();
}

void TestNetwork::startCapture() {
    lab_->call(Operation::StartCapture);
}

std::string TestNetwork::stopCapture() {
    return lab_->call<std::string>(Operation::StopCapture);
}

} // namespace kelcam2::test
