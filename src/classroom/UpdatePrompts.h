#pragma once

#include <string>

namespace veltrin {

class UserInterface;

// The server is newer but still lets this client in: asks whether to update now; on yes opens the
// download page and quits.
void offerUpdate(UserInterface& ui);

// The server refuses this client as outdated: says so, opens the download page for the server's
// version and quits.
void requireUpdate(UserInterface& ui, const std::string& serverVersion, const std::string& serverDate);

}  // namespace veltrin
