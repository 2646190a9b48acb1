/*
 * Defines the shell's one state object and its return to defaults.
 */
#include "shell/shell_state.h"

#include "shell/set_dialog.h"

namespace qvx {

ShellState Shell;

void ResetShellState() {
  Shell = ShellState();
  ResetSetDialogState();
}

}  // namespace qvx
