/*
 * Drives an emulated camera in another process. A method packs its arguments into one
 * LabConnection call, waits for the reply and returns the decoded result; an error from the lab
 * comes back as an exception. Little is worked out on this side: the id text, the register words,
 * the search through logged writes, and the expected payload, which follows from the layout that
 * the lab reports.
 */
#include "support/test_camera.h"

#include "support/lab_connection.h"

namespace kelcam2::test {

using cam::Operation;

// Relies on lab_ being declared before options_, as the connection must exist before the camera
// can be created over it. The options kept are those of the reply, not the ones passed in.
TestCamera::TestCamera(const CameraOptions& options)
    : lab_(std::make_unique<LabConnection>()),
      options_(lab_->call<CameraOptions>(Operation::CreateCamera, options)) {}

// Defined here because the header only declares LabConnection, and unique_ptr needs the complete
// type to delete it. Deleting it sends Close and waits for the lab's answer.
TestCamera::~TestCamera() = default;

std::uint32_t TestCamera::address() const {
    // Read from the camera each time, since options_ keeps the address from its creation.
    return peek(cam::kCurrentAddress);
}

std::string TestCamera::id() const {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    // Takes the six bytes from the highest down, each as two digits and a separator. For
    // 0x024b45000001 the first pass shifts by 44 and 40 and adds "02_"; the separator after the
    // last byte is removed below.
    for (int shift = 40; shift >= 0; shift -= 8) {
        text += {kDigits[mac() >> (shift + 4) & 0xF], kDigits[mac() >> shift & 0xF], '_'};
    }
    text.pop_back();
    return text;
}

std::uint32_t TestCamera::peek(std::uint32_t address) const {
    // Going through peekMemory also turns the size_t of sizeof into the uint32_t that the lab's
    // function expects.
    return cam::get<std::uint32_t>(peekMemory(address, sizeof(std::uint32_t)), 0);
}

void TestCamera::poke(std::uint32_t address, std::uint32_t value) {
    cam::Buffer word;
    cam::append<std::uint32_t>(word, value);
    pokeMemory(address, word);
}

std::string TestCamera::description() const {
    return lab_->call<std::string>(Operation::Description);
}

std::vector<std::uint8_t> TestCamera::peekMemory(std::uint32_t address, std::uint32_t size) const {
    return lab_->call<std::vector<std::uint8_t>>(Operation::Peek, address, size);
}

void TestCamera::pokeMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    lab_->call(Operation::Poke, address, bytes);
}

void TestCamera::holdByOtherHost(std::uint32_t privilege, std::uint16_t switchOverKey) {
    // Arguments are added to the message by their own types, so changing a parameter's type here
    // changes what the lab has to read.
    lab_->call(Operation::HoldByOtherHost, privilege, switchOverKey);
}

void TestCamera::vanish() {
    lab_->call(Operation::Vanish);
}

void TestCamera::reappear(std::uint32_t address) {
    lab_->call(Operation::Reappear, address);
}

void TestCamera::inject(const AnswerFault& fault) {
    lab_->call(Operation::Inject, fault);
}

void TestCamera::clearFaults() {
    lab_->call(Operation::ClearFaults);
}

void TestCamera::releaseAnswers() {
    lab_->call(Operation::ReleaseAnswers);
}

std::vector<ReceivedCommand> TestCamera::commands(std::optional<std::uint16_t> opcode) const {
    // An empty opcode is passed on as it is; nothing is filtered on this side.
    return lab_->call<std::vector<ReceivedCommand>>(Operation::Commands, opcode);
}

std::vector<std::uint32_t> TestCamera::writesTo(std::uint32_t address) const {
    std::vector<std::uint32_t> values;
    for (const ReceivedCommand& command : commands(cam::kWriteReg)) {
        // One command can write several registers, with values[i] belonging to addresses[i]. If it
        // names the register twice, with 1 and then 3, both values are returned in that order.
        for (std::size_t i = 0; i < command.addresses.size(); ++i) {
            if (command.addresses[i] == address) {
                values.push_back(command.values[i]);
            }
        }
    }
    return values;
}

std::vector<ReceivedResend> TestCamera::resendRequests() const {
    return lab_->call<std::vector<ReceivedResend>>(Operation::ResendRequests);
}

std::vector<ReceivedKeepAlive> TestCamera::keepAlives(std::uint32_t channel) const {
    return lab_->call<std::vector<ReceivedKeepAlive>>(Operation::KeepAlives, channel);
}

std::vector<ReceivedEventAcknowledge> TestCamera::eventAcknowledges() const {
    return lab_->call<std::vector<ReceivedEventAcknowledge>>(Operation::EventAcknowledges);
}

void TestCamera::clearLogs() {
    lab_->call(Operation::ClearLogs);
}

std::uint32_t TestCamera::actionsTaken() const {
    return lab_->call<std::uint32_t>(Operation::ActionsTaken);
}

std::vector<std::uint8_t> TestCamera::sendEvent(const CameraEvent& event) {
    return lab_->call<std::vector<std::uint8_t>>(Operation::SendEvent, event);
}

void TestCamera::sendRaw(const std::vector<std::uint8_t>& bytes, std::uint32_t channel) {
    lab_->call(Operation::SendRaw, bytes, channel);
}

void TestCamera::configureStream(const StreamOptions& options, std::uint32_t channel) {
    lab_->call(Operation::ConfigureStream, options, channel);
}

cam::Layout TestCamera::layout(std::uint32_t channel) const {
    return lab_->call<cam::Layout>(Operation::Layout, channel);
}

std::size_t TestCamera::payloadSize(std::uint32_t channel) const {
    return cam::payloadSize(layout(channel));
}

std::vector<std::uint8_t> TestCamera::payloadOf(std::uint64_t blockId, std::uint32_t channel) const {
    // Computed from the layout at the time of the call, not from bytes that were sent. Fetch it
    // before reconfiguring the stream if the block was sent under the earlier layout.
    return cam::payloadOf(layout(channel), blockId);
}

std::uint32_t TestCamera::trailerPacketId(std::uint32_t channel) const {
    return lab_->call<std::uint32_t>(Operation::TrailerPacketId, channel);
}

void TestCamera::startStreaming() {
    // Starting is a plain register write, whereas stopping has an operation of its own, whose
    // reply comes only after the images under way.
    poke(cam::kAcquisitionStart, 1);
}

void TestCamera::stopStreaming() {
    lab_->call(Operation::StopStreaming);
}

std::uint64_t TestCamera::sendImages(std::uint32_t count, std::uint32_t channel) {
    // The connection stays locked until the lab replies, which is after the last packet. Another
    // thread's call on this camera, even stopStreaming, waits that long.
    return lab_->call<std::uint64_t>(Operation::SendImages, count, channel);
}

std::uint64_t TestCamera::sendPartialImage(const PartialImage& image, std::uint32_t channel) {
    return lab_->call<std::uint64_t>(Operation::SendPartialImage, image, channel);
}

void TestCamera::sendPackets(std::uint64_t blockId, std::uint32_t first, std::uint32_t last,
                             std::uint32_t channel) {
    lab_->call(Operation::SendPackets, blockId, first, last, channel);
}

StreamCounts TestCamera::counts(std::uint32_t channel) const {
    return lab_->call<StreamCounts>(Operation::Counts, channel);
}

} // namespace kelcam2::test
