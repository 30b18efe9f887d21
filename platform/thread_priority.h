#pragma once

namespace platform {

// Gives the calling thread a lower share of the processors than the threads
// of normal priority (the window's among them) when they compete; it still
// runs whenever they leave a processor free. Nothing happens where the system
// refuses.
void LowerThisThreadPriority();

}  // namespace platform
