// The program's entry point, its argument checks and the end of every run.
#pragma once

namespace app {

// Runs KELVOR with the arguments as the shell prepared them; returns the
// exit status (most ends leave through exit() instead).
int RunKelvor(int argc, char** argv);

}  // namespace app
