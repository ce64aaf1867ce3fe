#pragma once

namespace veltrin {

// The e-mail address of the session recorder robot's account: the client recognises the robot's
// participant row by it, and the server gives it to the robot it starts.
inline constexpr char kRecorderEmail[] = "recorder@veltrin.example";

}  // namespace veltrin
