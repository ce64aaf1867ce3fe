#pragma once

namespace veltrin::platform {

// The one table from the Windows virtual-key codes of remote-control packets to X keysyms.
// Answers 0 (no keysym) for codes without a key: those inject nothing.
unsigned long keysymForWindowsKey(int windowsKey);

}  // namespace veltrin::platform
