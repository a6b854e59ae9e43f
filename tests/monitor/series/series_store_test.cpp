/*
 * Tests how a SeriesStore turns a batch of job events into per-metric point lists, warnings and
 * kept events, and how a store is merged into a RefreshResult. Ingest takes the target job, the
 * events, a cap on points per series and a cap on events per job. It files metric values and
 * progress values as points keyed by job and metric name, and counts and records each value that
 * is not a number. The helpers numericValue, eventStage and lastSeqOf are checked on their own.
 * mergeStoreIntoResult then moves a store's events, points and warning counts into the result and
 * raises each job's last sequence number.
 */
#include "monitor/series/series_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvik::monitor {
namespace {

// Makes an event with ID "ev" plus seq, in job "job" unless told otherwise. The time's last digit
// is seq % 10, so seq 13 gives "...:03Z".
Event makeEvent(std::int64_t seq, std::string type, JsonObject data, std::string jobID = "job") {
  Event e;
  e.EventID = "ev" + std::to_string(seq);
  e.JobID = std::move(jobID);
  e.Seq = seq;
  e.Type = std::move(type);
  e.Data = std::move(data);
  e.CreatedAt = "2024-01-01T00:00:0" + std::to_string(seq % 10) + "Z";
  return e;
}

// The Y values of every series of job "job", by metric name.
std::map<std::string, std::vector<double>> seriesValues(const SeriesStore& store) {
  std::map<std::string, std::vector<double>> out;
  for (const auto& [key, points] : store.Points) {
    for (const Point& p : points) out[key.Metric].push_back(p.Y);
  }
  return out;
}

// wantWarnings is the number of warnings counted, not the number of distinct records.
struct IngestCase {
  std::string name;
  Event event;
  std::map<std::string, std::vector<double>> wantSeries;
  std::int64_t wantWarnings;
};

// Each case ingests one event into a fresh store and checks the resulting series values and
// warning count.
TEST(SeriesStoreIngest, TurnsEventDataIntoPointsAndWarnings) {
  // Progress percent is current / total * 100, rounded to two decimals with halves away from zero:
  // 1/3 gives 33.33, 1/8 gives 12.5, a zero total gives 0, and current inf with total -1 gives
  // -inf. A numeric percent is used as given. A text percent is replaced by the computed one when
  // current and total are numbers, and warns when it stands alone. Keys starting with an
  // underscore and the stage and phase labels never become series, whatever their type. Text
  // holding a finite number still warns, and the event type must match exactly.
  const IngestCase cases[] = {
      {"metric with step and stage",
       makeEvent(1, "metric", {{"loss", 0.5}, {"_step", 10}, {"stage", "train"}}),
       {{"loss", {0.5}}},
       0},
      {"every numeric key is a series",
       makeEvent(1, "metric", {{"loss", 0.5}, {"acc", 0.9}, {"", 3}}),
       {{"loss", {0.5}}, {"acc", {0.9}}, {"", {3}}},
       0},
      {"text value warns", makeEvent(1, "metric", {{"note", "hello"}}), {}, 1},
      {"numeric-looking text warns", makeEvent(1, "metric", {{"loss", "0.5"}}), {}, 1},
      {"bool, null, list and object warn",
       makeEvent(1, "metric",
                 {{"b", true}, {"n", nullptr}, {"l", JsonArray{1}}, {"o", JsonObject{}}}),
       {},
       4},
      {"underscore keys and labels are skipped",
       makeEvent(1, "metric", {{"_step", "x"}, {"_other", 1}, {"stage", 2}, {"phase", true}}),
       {},
       0},
      {"infinite values and their texts are points",
       makeEvent(1, "metric",
                 {{"inf", std::numeric_limits<double>::infinity()},
                  {"neg", "-Infinity"},
                  {"max", std::numeric_limits<double>::max()}}),
       {{"inf", {std::numeric_limits<double>::infinity()}},
        {"neg", {-std::numeric_limits<double>::infinity()}},
        {"max", {std::numeric_limits<double>::max()}}},
       0},
      {"a finite number's text still warns", makeEvent(1, "metric", {{"loss", "1e400"}}), {}, 1},
      {"progress of infinite current",
       makeEvent(1, "progress", {{"current", "inf"}, {"total", -1}}),
       {{"progress.current", {std::numeric_limits<double>::infinity()}},
        {"progress.total", {-1}},
        {"progress.percent", {-std::numeric_limits<double>::infinity()}}},
       0},
      {"progress current and total",
       makeEvent(1, "progress", {{"current", 5}, {"total", 20}}),
       {{"progress.current", {5}}, {"progress.total", {20}}, {"progress.percent", {25}}},
       0},
      {"progress percent rounded to two decimals",
       makeEvent(1, "progress", {{"current", 1}, {"total", 3}}),
       {{"progress.current", {1}}, {"progress.total", {3}}, {"progress.percent", {33.33}}},
       0},
      {"progress rounds halves away from zero",
       makeEvent(1, "progress", {{"current", 1}, {"total", 8}}),
       {{"progress.current", {1}}, {"progress.total", {8}}, {"progress.percent", {12.5}}},
       0},
      {"progress total zero",
       makeEvent(1, "progress", {{"current", 2}, {"total", 0}}),
       {{"progress.current", {2}}, {"progress.total", {0}}, {"progress.percent", {0}}},
       0},
      {"progress percent alone",
       makeEvent(1, "progress", {{"percent", 40}}),
       {{"progress.percent", {40}}},
       0},
      {"progress text percent with current and total is computed",
       makeEvent(1, "progress", {{"percent", "n/a"}, {"current", 1}, {"total", 4}}),
       {{"progress.current", {1}}, {"progress.total", {4}}, {"progress.percent", {25}}},
       0},
      {"progress text percent alone warns", makeEvent(1, "progress", {{"percent", "n/a"}}), {}, 1},
      {"progress text current",
       makeEvent(1, "progress", {{"current", "five"}, {"total", 10}}),
       {{"progress.total", {10}}},
       1},
      {"progress given percent wins over computed",
       makeEvent(1, "progress", {{"percent", 70}, {"current", 1}, {"total", 4}}),
       {{"progress.current", {1}}, {"progress.total", {4}}, {"progress.percent", {70}}},
       0},
      {"progress without its keys", makeEvent(1, "progress", {{"other", "x"}, {"eta", 3}}), {}, 0},
      {"other types give no points", makeEvent(1, "log", {{"loss", 0.5}}), {}, 0},
      {"type is matched exactly", makeEvent(1, "Metric", {{"loss", 0.5}}), {}, 0},
  };
  // Caps of 20000 points and 2000 events are far above anything one case needs, so nothing is
  // trimmed.
  for (const auto& c : cases) {
    SeriesStore store = NewSeriesStore();
    store.Ingest("job", {c.event}, 20000, 2000);
    EXPECT_EQ(seriesValues(store), c.wantSeries) << c.name;
    EXPECT_EQ(store.Warnings, c.wantWarnings) << c.name;
    // The event is kept whole under its job whatever became of its values, including the
    // underscore and label keys.
    ASSERT_EQ(store.Events.size(), 1u) << c.name;
    ASSERT_EQ(store.Events.at("job").size(), 1u) << c.name;
    EXPECT_EQ(store.Events.at("job")[0].EventID, c.event.EventID) << c.name;
    EXPECT_EQ(store.Events.at("job")[0].Data.size(), c.event.Data.size()) << c.name;
  }
}

// Each value that is not a number names the job, the key and what it was;
// repeats within the store are one record, and every repeat is counted.
TEST(SeriesStoreIngest, WarningsNameTheJobKeyAndWhatTheValueWas) {
  struct Case {
    const char* name;
    Event event;
    std::vector<Warning> want;
  };
  // Builds the warning Ingest is expected to record for job "job": the key and a reason naming the
  // value's kind.
  auto w = [](std::string key, std::string reason) {
    return Warning{WarningSource::eventData, "job", std::move(key), std::move(reason)};
  };
  // -HUGE_VAL is negative infinity, a number, so it warns nothing. Of the progress keys, only the
  // text values warn.
  const Case cases[] = {
      {"text", makeEvent(1, "metric", {{"loss", "high"}}), {w("loss", "text, not a number")}},
      {"null", makeEvent(1, "metric", {{"loss", nullptr}}), {w("loss", "null, not a number")}},
      {"flag, list and object",
       makeEvent(1, "metric", {{"a", true}, {"b", JsonArray{1}}, {"c", JsonObject{}}}),
       {w("a", "true/false, not a number"), w("b", "a list, not a number"),
        w("c", "an object, not a number")}},
      {"an infinity is a value", makeEvent(1, "metric", {{"loss", -HUGE_VAL}}), {}},
      {"progress keys",
       makeEvent(1, "progress", {{"current", "x"}, {"total", 10}, {"percent", "y"}}),
       {w("current", "text, not a number"), w("percent", "text, not a number")}},
      {"numbers warn nothing", makeEvent(1, "metric", {{"loss", 0.5}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeriesStore store = NewSeriesStore();
    // The same event again under Seq 2 repeats every warning. WarningList must hold each distinct
    // warning once, while Warnings counts both copies, giving 2 * want.size().
    Event again = c.event;
    again.Seq = 2;
    store.Ingest("job", {c.event, again}, 20000, 2000);
    EXPECT_EQ(store.WarningList, c.want);
    EXPECT_EQ(store.Warnings, 2 * static_cast<std::int64_t>(c.want.size()));
    EXPECT_EQ(store.WarningsNamed, store.Warnings);

    // The result already holds one warning equal to the "loss" text record. After the merge its
    // count is 1 plus the store's 2n, so for the "text" case it is 3 even though the two records
    // match.
    RefreshResult result;
    AddWarning(result, w("loss", "text, not a number"));
    mergeStoreIntoResult(std::move(store), RefreshRequest{}, result);
    EXPECT_EQ(result.Warnings, 1 + 2 * static_cast<std::int64_t>(c.want.size()));
    EXPECT_EQ(result.WarningsNamed, result.Warnings);
  }
}

// Shows how x and stage are chosen. A numeric _step sets X to 10. The text "ten" is not a number,
// so X falls back to the event's Seq (4) without a warning. An empty stage gives way to phase
// "eval".
TEST(SeriesStoreIngest, PointCarriesStepSeqTimeAndStage) {
  SeriesStore store = NewSeriesStore();
  const Event withStep = makeEvent(3, "metric", {{"loss", 0.5}, {"_step", 10}, {"stage", "train"}});
  const Event textStep = makeEvent(4, "metric", {{"loss", 0.4}, {"_step", "ten"}});
  const Event noStep = makeEvent(5, "metric", {{"loss", 0.3}, {"stage", ""}, {"phase", "eval"}});
  store.Ingest("job", {withStep, textStep, noStep}, 20000, 2000);
  const auto& pts = store.Points.at(SeriesKey{"job", "loss"});
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].X, 10);
  EXPECT_EQ(pts[0].Y, 0.5);
  EXPECT_EQ(pts[0].Seq(), 3);
  EXPECT_EQ(pts[0].EventID(), "ev3");
  EXPECT_EQ(pts[0].At(), withStep.CreatedAt);
  EXPECT_EQ(pts[0].Stage(), "train");
  EXPECT_EQ(pts[1].X, 4);
  EXPECT_EQ(pts[1].Stage(), "");
  EXPECT_EQ(pts[2].X, 5);
  EXPECT_EQ(pts[2].Stage(), "eval");
  EXPECT_EQ(store.Warnings, 0);
}

// Comparing the raw stamp pointers shows that the three series of one event hold the very same
// stamp object, not equal copies.
TEST(SeriesStoreIngest, PointsOfOneEventShareOneStamp) {
  SeriesStore store = NewSeriesStore();
  store.Ingest("job", {makeEvent(1, "metric", {{"a", 1}, {"b", 2}, {"c", 3}})}, 20000, 2000);
  const auto& a = store.Points.at(SeriesKey{"job", "a"}).front();
  const auto& b = store.Points.at(SeriesKey{"job", "b"}).front();
  const auto& c = store.Points.at(SeriesKey{"job", "c"}).front();
  EXPECT_EQ(a.Stamp().get(), b.Stamp().get());
  EXPECT_EQ(a.Stamp().get(), c.Stamp().get());
}

// The job passed to Ingest wins over each event's own JobID, whether that is empty or names
// another job.
TEST(SeriesStoreIngest, FilesPointsUnderTheTargetJob) {
  SeriesStore store = NewSeriesStore();
  store.Ingest("target",
               {makeEvent(1, "metric", {{"loss", 1}}, ""),
                makeEvent(2, "metric", {{"loss", 2}}, "elsewhere")},
               20000, 2000);
  ASSERT_EQ(store.Points.size(), 1u);
  EXPECT_EQ(store.Points.at(SeriesKey{"target", "loss"}).size(), 2u);
  ASSERT_EQ(store.Events.size(), 1u);
  EXPECT_EQ(store.Events.at("target").size(), 2u);
}

// With 25 events and caps of 10 points and 7 events, the newest entries survive: points with Seq
// 16..25 and events with Seq 19..25.
TEST(SeriesStoreIngest, CapsKeepTheNewestEntries) {
  std::vector<Event> events;
  for (int i = 1; i <= 25; ++i) events.push_back(makeEvent(i, "metric", {{"loss", i}}));
  SeriesStore store = NewSeriesStore();
  store.Ingest("job", events, 10, 7);
  const auto& pts = store.Points.at(SeriesKey{"job", "loss"});
  ASSERT_EQ(pts.size(), 10u);
  EXPECT_EQ(pts.front().Seq(), 16);
  EXPECT_EQ(pts.back().Seq(), 25);
  const auto& evs = store.Events.at("job");
  ASSERT_EQ(evs.size(), 7u);
  EXPECT_EQ(evs.front().Seq, 19);
  EXPECT_EQ(evs.back().Seq, 25);

  // A second job's ingest leaves the first job's lists alone.
  store.Ingest("other", {makeEvent(1, "metric", {{"loss", 1}})}, 1, 1);
  EXPECT_EQ(store.Points.at(SeriesKey{"job", "loss"}).size(), 10u);
  EXPECT_EQ(store.Events.at("job").size(), 7u);
}

TEST(SeriesStoreIngest, EmptyBatchAddsNothing) {
  SeriesStore store = NewSeriesStore();
  store.Ingest("job", {}, 10, 10);
  EXPECT_TRUE(store.Events.empty());
  EXPECT_TRUE(store.Points.empty());
}

// numericValue accepts a JSON number as it is. It also accepts the texts nan, inf and infinity in
// any letter case, with at most one sign in front. Anything else, including text holding a finite
// number, padding, a partial word or a non-text non-number, gives no value.
TEST(NumericValue, AcceptsNumbersAndTheTextsOfNonFiniteOnes) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    JsonValue value;
    std::optional<double> want;  // NaN stands for any NaN
  };
  const Case cases[] = {
      {JsonValue(2.5), 2.5},
      {JsonValue(-0.0), 0.0},
      {JsonValue(-std::numeric_limits<double>::max()), -std::numeric_limits<double>::max()},
      // Decoded from the bare words, or written as numbers by hand.
      {JsonValue(nan), nan},
      {JsonValue(inf), inf},
      {JsonValue(-inf), -inf},
      // The texts writers print for them, in any case and with a sign.
      {JsonValue("nan"), nan},
      {JsonValue("NaN"), nan},
      {JsonValue("-nan"), nan},
      {JsonValue("inf"), inf},
      {JsonValue("+inf"), inf},
      {JsonValue("-inf"), -inf},
      {JsonValue("Infinity"), inf},
      {JsonValue("-Infinity"), -inf},
      {JsonValue("INF"), inf},
      // Everything else still fails, numbers in text included.
      {JsonValue("1.5"), std::nullopt},
      {JsonValue("1e400"), std::nullopt},
      {JsonValue(" nan"), std::nullopt},
      {JsonValue("nan "), std::nullopt},
      {JsonValue("nana"), std::nullopt},
      {JsonValue("infinit"), std::nullopt},
      {JsonValue("--inf"), std::nullopt},
      {JsonValue("+"), std::nullopt},
      {JsonValue(""), std::nullopt},
      {JsonValue(), std::nullopt},
      {JsonValue(true), std::nullopt},
      {JsonValue(JsonArray{nan}), std::nullopt},
      {JsonValue(JsonObject{{"a", inf}}), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> got = numericValue(c.value);
    // A readable label for failure messages, since JsonValue holds more kinds than text.
    const std::string what = c.value.AsString() ? *c.value.AsString() : "a non-text value";
    ASSERT_EQ(got.has_value(), c.want.has_value()) << what;
    if (!got) continue;
    // NaN never compares equal to itself, so an expected NaN is checked with isnan.
    if (std::isnan(*c.want)) {
      EXPECT_TRUE(std::isnan(*got)) << what;
    } else {
      EXPECT_EQ(*got, *c.want) << what;
    }
  }
}

// A NaN value is a point, not a warning. A "nan" step cannot place the point, so X falls back to
// Seq 2. A NaN current over a total of 10 gives a NaN percent.
TEST(SeriesStoreIngest, NaNValuesAreKeptAsPointsAndAStepThatIsNotFiniteGivesWay) {
  SeriesStore store = NewSeriesStore();
  store.Ingest("job",
               {makeEvent(1, "metric", {{"loss", 0.5}, {"_step", 10}}),
                makeEvent(2, "metric", {{"loss", std::nan("")}, {"_step", "nan"}}),
                makeEvent(3, "progress", {{"current", "NaN"}, {"total", 10}})},
               20000, 2000);
  EXPECT_EQ(store.Warnings, 0);
  const std::vector<Point>& loss = store.Points.at(SeriesKey{"job", "loss"});
  ASSERT_EQ(loss.size(), 2u);
  EXPECT_EQ(loss[0].Y, 0.5);
  EXPECT_TRUE(std::isnan(loss[1].Y));
  // A NaN step would place the point nowhere: its sequence number does.
  EXPECT_EQ(loss[1].X, 2);
  const std::vector<Point>& pct = store.Points.at(SeriesKey{"job", "progress.percent"});
  ASSERT_EQ(pct.size(), 1u);
  EXPECT_TRUE(std::isnan(pct[0].Y));
}

// The stage is the stage value when it is non-empty text, else the phase value when it is text,
// else empty. A number or null in either key counts as missing.
TEST(EventStage, PrefersNonEmptyStageThenPhase) {
  struct Case {
    JsonObject data;
    std::string want;
  };
  const Case cases[] = {
      {{{"stage", "train"}, {"phase", "p"}}, "train"},
      {{{"stage", ""}, {"phase", "eval"}}, "eval"},
      {{{"stage", 3}, {"phase", "eval"}}, "eval"},
      {{{"stage", 3}, {"phase", nullptr}}, ""},
      {{{"phase", true}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(eventStage(c.data), c.want);
}

// Gives the largest Seq of the batch, but never less than 0. {0, -3} gives 0, and {4, 9, 7} gives
// 9 even though 7 comes last.
TEST(LastSeqOf, CountsFromZero) {
  EXPECT_EQ(lastSeqOf({}), 0);
  EXPECT_EQ(lastSeqOf({makeEvent(0, "x", {}), makeEvent(-3, "x", {})}), 0);
  EXPECT_EQ(lastSeqOf({makeEvent(4, "x", {}), makeEvent(9, "x", {}), makeEvent(7, "x", {})}), 9);
}

// Two merges into one result: events and points append in order, LastSeq takes the highest Seq,
// and warning counts add up. The first store's count is set by hand to 2, and the "bad" text in
// the second adds 1, for 3.
TEST(MergeStoreIntoResult, AppendsAndRaisesLastSeq) {
  RefreshResult result;
  SeriesStore first = NewSeriesStore();
  first.Ingest("A", {makeEvent(6, "metric", {{"loss", 1}}), makeEvent(7, "metric", {{"loss", 2}})},
               100, 100);
  first.Warnings = 2;
  mergeStoreIntoResult(std::move(first), RefreshRequest{}, result);

  SeriesStore second = NewSeriesStore();
  second.Ingest("A", {makeEvent(9, "metric", {{"loss", 3}, {"bad", "x"}})}, 100, 100);
  second.Ingest("B", {makeEvent(0, "log", {})}, 100, 100);
  mergeStoreIntoResult(std::move(second), RefreshRequest{}, result);

  ASSERT_EQ(result.Events.at("A").size(), 3u);
  EXPECT_EQ(result.Events.at("A").back().Seq, 9);
  const auto& pts = result.Points.at(SeriesKey{"A", "loss"});
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].Y, 1);
  EXPECT_EQ(pts[2].Y, 3);
  EXPECT_EQ(result.LastSeq.at("A"), 9);
  // Events with Seq 0 are handed over but raise no entry.
  EXPECT_EQ(result.Events.at("B").size(), 1u);
  EXPECT_FALSE(result.LastSeq.contains("B"));
  EXPECT_EQ(result.Warnings, 3);
}

// LastSeq only moves up: a batch whose highest Seq is 5 leaves an existing 12 in place.
TEST(MergeStoreIntoResult, LowerBatchDoesNotLowerLastSeq) {
  RefreshResult result;
  result.LastSeq["A"] = 12;
  SeriesStore store = NewSeriesStore();
  store.Ingest("A", {makeEvent(5, "log", {})}, 10, 10);
  mergeStoreIntoResult(std::move(store), RefreshRequest{}, result);
  EXPECT_EQ(result.LastSeq.at("A"), 12);
}

// Merging an empty store adds no entries and keeps the result's warning count of 4.
TEST(MergeStoreIntoResult, EmptyStoreLeavesResultUntouched) {
  RefreshResult result;
  result.Warnings = 4;
  mergeStoreIntoResult(NewSeriesStore(), RefreshRequest{}, result);
  EXPECT_TRUE(result.Events.empty());
  EXPECT_TRUE(result.Points.empty());
  EXPECT_TRUE(result.LastSeq.empty());
  EXPECT_EQ(result.Warnings, 4);
}

}  // namespace
}  // namespace orvik::monitor
