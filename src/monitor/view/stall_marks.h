#pragma once
// How a stalled or diverged job shows: the end of its facts row in the jobs
// panel, and the header's count of stalled jobs. They appear only while some
// job is stalled or diverged, so every other screen stays as it was.

#include <chrono>
#include <optional>
#include <string>

#include "monitor/model/model.h"
#include "monitor/view/palettes.h"

namespace orvik::monitor {

// Past this the quiet time is counted in days: "stalled 959d" reads at a
// glance where "stalled 23031h15m" does not, and costs fewer columns.
inline constexpr std::chrono::hours stallInDaysFrom{48};

// The quiet time of the mark: "7m00s", "47h59m", then whole days "2d".
std::string stalledAge(std::chrono::nanoseconds quiet);

// The facts row of a stalled job, innerW columns: the facts cut with "…" to
// make room and "stalled <age>" at the inner right edge in the attention colour. The
// facts keep the row's usual style (`facts`), the mark is bold on the
// selected block's background when `selected`.
std::string stalledFactsRow(const std::string& facts, std::chrono::nanoseconds quiet, int innerW,
                            bool selected, Theme theme);

// The same with any mark at the right edge, as "diverged" marks a run whose
// newest value is NaN or infinite.
std::string markedFactsRow(const std::string& facts, const std::string& mark, int innerW,
                           bool selected, Theme theme);

// The mark of a job's facts row, or nullopt for none: "diverged" before
// "stalled <age>", since a run whose numbers broke is the thing to look at
// whether or not it also went quiet.
std::optional<std::string> factsMark(const Model& m, const JobSummary& job);

// The header badge "stalled N", or the empty text when no job is stalled.
std::string stalledBadge(const Model& m);

}  // namespace orvik::monitor
