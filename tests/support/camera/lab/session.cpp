#include "support/camera/lab/session.h"

#include <functional>

#include "support/camera/connection.h"
#include "support/camera/lab/camera.h"
#include "support/camera/lab/network.h"

namespace kelcam2::test::cam {
namespace {

class Session {
public:
    CameraOptions createCamera(const CameraOptions& wishes) {
        CameraOptions options = completed(wishes);
        camera_.emplace(options);
        return options;
    }

    template <class Part>
    Part& part() {
        if constexpr (std::is_same_v<Part, Camera>) {
            return camera_.value();
        } else if constexpr (std::is_same_v<Part, Network>) {
            return network_;
        } else {
            return *this;
        }
    }

private:
    std::optional<Camera> camera_;
    Network network_;
};

// Takes the arguments from a request, calls a function with them, and returns the reply.
using Handler = std::function<Message(Session&, Message&)>;

template <class Result, class... Arguments, class Function, class... Object>
Message callWith(Message& request, Function function, Object*... object) {
    // Braces keep the arguments in order.
    const std::tuple<Object*..., std::decay_t<Arguments>...> arguments{
        object..., request.take<std::decay_t<Arguments>>()...};
    Message reply;
    reply.add(std::string());
    if constexpr (std::is_void_v<Result>) {
        std::apply(function, arguments);
    } else {
        reply.add(std::apply(function, arguments));
    }
    return reply;
}

template <class Result, class... Arguments>
Handler handler(Result (*function)(Arguments...)) {
    return
        [function](Session&, Message& request) { return callWith<Result, Arguments...>(request, function); };
}

template <class Result, class Part, class... Arguments>
Handler handler(Result (Part::*function)(Arguments...)) {
    return [function](Session& session, Message& request) {
        return callWith<Result, Arguments...>(request, function, &session.part<Part>());
    };
}

const std::map<Operation, Handler> kHandlers{
    {Operation::CreateCamera, handler(&Session::createCamera)},
    {Operation::Description, handler(+[] { return std::string(description()); })},
    {Operation::Peek, handler(&Camera::peek)},
    {Operation::Poke, handler(&Camera::poke)},
    {Operation::HoldByOtherHost, handler(&Camera::holdByOtherHost)},
    {Operation::Vanish, handler(&Camera::vanish)},
    {Operation::Reappear, handler(&Camera::reappear)},
    {Operation::Inject, handler(&Camera::inject)},
    {Operation::ClearFaults, handler(&Camera::clearFaults)},
    {Operation::ReleaseAnswers, handler(&Camera::releaseAnswers)},
    {Operation::Commands, handler(&Camera::commands)},
    {Operation::ResendRequests, handler(&Camera::resendRequests)},
    {Operation::KeepAlives, handler(&Camera::keepAlives)},
    {Operation::EventAcknowledges, handler(&Camera::eventAcknowledges)},
    {Operation::ClearLogs, handler(&Camera::clearLogs)},
    {Operation::ActionsTaken, handler(&Camera::actionsTaken)},
    {Operation::SendEvent, handler(&Camera::sendEvent)},
    {Operation::SendRaw, handler(&Camera::sendRaw)},
    {Operation::ConfigureStream, handler(&Camera::configureStream)},
    {Operation::Layout, handler(&Camera::layout)},
    {Operation::TrailerPacketId, handler(&Camera::trailerPacketId)},
    {Operation::StopStreaming, handler(&Camera::stopStreaming)},
    {Operation::SendImages, handler(&Camera::sendImages)},
    {Operation::SendPartialImage, handler(&Camera::sendPartialImage)},
    {Operation::SendPackets, handler(&Camera::sendPackets)},
    {Operation::Counts, handler(&Camera::counts)},
    {Operation::ChangeHostAddress, handler(&Network::changeHostAddress)},
    {Operation::AddSecondAdapter, handler(&Network::addSecondAdapter)},
    {Operation::RemoveSecondAdapter, handler(&Network::removeSecondAdapter)},
    {Operation::StartTrickle, handler(&Network::startTrickle)},
    {Operation::StopTrickles, handler(&Network::stopTrickles)},
    {Operation::StartCapture, handler(&Network::startCapture)},
    {Operation::StopCapture, handler(&Network::stopCapture)},
    {Operation::Send, handler(&sendStray)},
    {Operation::Run, handler(&runShell)},
};

Message replyTo(Session& session, Operation operation, Message& request) {
    try {
        return kHandlers.at(operation)(session, request);
    } catch (const std::exception& error) {
        Message reply;
        reply.add(std::string(error.what()));
        return reply;
    }
}

} // namespace

void serveSession(int socket) {
    // The connection closes last, which tells the test that its camera has gone.
    const Connection connection(socket);
    Session session;
    while (auto request = connection.receive()) {
        const auto operation = request->take<Operation>();
        if (operation == Operation::Close || !connection.send(replyTo(session, operation, *request))) {
            return;
        }
    }
}

} // namespace kelcam2::test::cam
