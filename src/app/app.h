// The program's entry point, its argument checks and its closing message.
#pragma once

namespace app {

// Runs KELVOR with the arguments as the shell prepared them; returns the
// exit status (most ends leave through exit() instead).
int RunKelvor(int argc, char** argv);

// The exit routine: the closing message on standard output.
void ShowClosingMessage();

}  // namespace app
