#pragma once
// The per-pass builder of metric series: turns the new events of a job into
// one point list per (job, metric), and hands what it built to the refresh
// result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

struct SeriesStore {
  SeriesMap Points;
  EventMap Events;
  std::int64_t Warnings = 0;
  // The distinct ones, (job, data key, what the value was instead), and how
  // many occurrences they name.
  std::vector<Warning> WarningList;
  std::int64_t WarningsNamed = 0;

  // Adds one job's new events (oldest first): "metric" and "progress" events
  // become points; every event is kept. Lists are trimmed to the newest
  // seriesCap points and eventCap events.
  void Ingest(const std::string& jobID, std::vector<Event> events, std::int64_t seriesCap,
              std::int64_t eventCap);

  // The shared label for a stage text: the one of the previous event when
  // the text is the same.
  StageRef internStage(std::string_view text);

  // A value under `key` of one of jobID's events that is not a number.
  void warnNotNumber(const std::string& jobID, const std::string& key, const JsonValue* value);

 private:
  StageRef lastStage_;
};

SeriesStore NewSeriesStore();

// The value as a float when it is a number, NaN and the infinities included,
// or a text naming one of those (nonFiniteText): a run that diverged writes
// them, and they must show rather than vanish. nullopt for every other kind,
// text that looks like a finite number included.
std::optional<double> numericValue(const JsonValue& v);

// NaN, +Inf or -Inf for the texts that name them, as writers print them:
// "nan", "inf", "infinity", each with an optional sign and in any case
// ("NaN", "-Infinity", "+INF"); nullopt for every other text.
std::optional<double> nonFiniteText(std::string_view text);

// The stage label of an event: "stage" when it is non-empty text, else
// "phase" when it is non-empty text, else "".
std::string eventStage(const JsonObject& data);

// The highest Seq of the events, counting from 0.
std::int64_t lastSeqOf(const std::vector<Event>& events);

// Appends the store's events and points to the result, raises its LastSeq
// entries and adds the store's warnings. The request is not consulted.
void mergeStoreIntoResult(SeriesStore&& store, const RefreshRequest& req, RefreshResult& result);

}  // namespace orvik::monitor
