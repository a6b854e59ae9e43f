#include "cli/cli.h"

namespace orvik::cli {

// The full-screen monitor is wired in here once the model and the terminal
// runtime exist.
int runMonitor(const std::string&) {
  return 0;
}

}  // namespace orvik::cli
