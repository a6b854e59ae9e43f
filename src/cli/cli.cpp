#include "cli/cli.h"

namespace orvik::cli {
int Main(int, char**) { return 0; }
}  // namespace orvik::cli
