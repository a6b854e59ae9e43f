#pragma once
// A job service that starts a running job every 250 ms, each with 3 000
// metric events of three metrics, for the memory soak (bench/soak.sh).

#include <string>

#include "base/result.h"

namespace orvik::bench {

// Creates the state home and writes to it until the process is stopped;
// returns only on failure. Jobs beyond the newest 200 are deleted with their
// events, as a service that prunes its history does, so the database stays
// the same size however long the soak runs.
Status RunChurnWriter(const std::string& home);

}  // namespace orvik::bench
