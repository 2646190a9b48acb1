// Emblemer: the logo converter. The command line is ignored.
#include "converter/converter_dialog.h"

int main() {
  return EMBLEMER(0, qvx::kEmblemerGuard);
}
