/*
 * Process entry point: passes the arguments to cli::Main and exits with its code.
 */
#include "cli/cli.h"

int main(int argc, char** argv) {
  return orvik::cli::Main(argc, argv);
}
