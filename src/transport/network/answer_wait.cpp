#include "transport/network/answer_wait.h"

namespace kelcam2 {

std::optional<Datagram> AnswerWait::next() {
    if (deadline_.passed() && ++overdueDatagrams_ > kMostOverdueDatagrams) {
        return std::nullopt;
    }
    Datagram datagram;
    if (const auto status = socket_.recvFrom(buffer_, deadline_, sender_, datagram); status != EV_OK) {
        endStatus_ = status;
        return std::nullopt;
    }
    return datagram;
}

void AnswerWait::restart() {
    deadline_ = platform::Deadline(timeout_);
    overdueDatagrams_ = 0;
}

} // namespace kelcam2
