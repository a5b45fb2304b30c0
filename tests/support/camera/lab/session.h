// Serves one TestCamera or TestNetwork.
#pragma once

namespace kelcam2::test::cam {

// Takes over the accepted socket, and returns when the test closes the session or ends.
void serveSession(int socket);

} // namespace kelcam2::test::cam
