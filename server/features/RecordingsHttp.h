#pragma once

#include <string>

#include "server/core/Asio.h"

namespace veltrin::server {

class Server;

// Serves the published recordings over HTTP/1.1 at `hostPort` (port 0 picks a free one):
// GET and HEAD of /recordings/NAME.vc8 for a published NAME.vc8, 404 for anything else; one
// request per connection. Downloads go at the server's httpRate; the control command
// `http-stall on|off` holds every body where it is, for tests of a stalled download. Answers the
// bound endpoint; throws as Server::listen does. Recordings published afterwards are announced
// with their http://HOST:PORT/recordings/NAME.vc8 address, HOST as given.
asio::ip::tcp::endpoint listenRecordingsHttp(Server& server, const std::string& hostPort);

}  // namespace veltrin::server
