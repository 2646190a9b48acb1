#include "shell/shell_state.h"

namespace qvx {

ShellState Shell;

void ResetShellState() {
  Shell = ShellState();
}

}  // namespace qvx
