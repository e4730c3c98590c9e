// What the console driver shares with the other Windows platform files:
// who owns Ctrl-C while the archiver runs.
#pragma once

namespace platform {

// While set, Ctrl-C and Ctrl-Break are the archiver's business: the
// handler of the console's control events takes them and does nothing.
void LeaveInterruptToChild(bool leave);

}  // namespace platform
