#pragma once
// Counting warnings: "warn N" is the number of distinct warnings that began
// since the start. A warning is (source, job, column or data key, reason).
// It begins when a pass reports it and it is not standing; it stands while
// every later pass that reads its source again reports it too (a stale pass,
// or one that read no new events of its job, neither repeats nor ends it);
// it ends with the first such pass that does not. So a row skipped on every
// pass counts once, and a warning that ends and comes back counts again.
// A notification command that cannot start is reported once by its runner
// and counts when it is; each occurrence of a warning that no record names
// (past maxPassWarnings in one pass) counts on its own.

#include "monitor/model/model.h"

namespace orvik::monitor {

// Merges one applied pass's warnings into the model's count and log.
void noteWarnings(Model& m, const RefreshResult& res);

// One warning from outside a pass, counted and logged at once.
void noteWarning(Model& m, Warning w);

// "w": opens or closes the lower pane of the newest warnings; opening it
// closes the event, log and slowest-runs panes.
void toggleWarnings(Model& m);

}  // namespace orvik::monitor
