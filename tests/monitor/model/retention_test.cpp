#include "monitor/model/retention.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::eventRun;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::pointRun;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

std::string churnID(int i) {
  return "job-" + std::to_string(10000 + i);  // sorts in the order started
}

// The ids of every job that still holds some data in the model.
std::set<std::string> jobsWithData(const Model& m) {
  std::set<std::string> ids;
  for (const auto& entry : m.points) ids.insert(entry.first.JobID);
  for (const auto& entry : m.events) ids.insert(entry.first);
  for (const auto& entry : m.lastSeq) ids.insert(entry.first);
  for (const auto& entry : m.retention.chartedAt) ids.insert(entry.first);
  return ids;
}

std::vector<std::int64_t> seqsOf(const std::vector<Event>& evs) {
  std::vector<std::int64_t> out;
  for (const Event& e : evs) out.push_back(e.Seq);
  return out;
}

// A pass that lists `jobs` and brings `count` new events (and points of the
// metric "loss", and of a metric of the job's own) for each of `targets`.
RefreshResult passFor(std::vector<JobSummary> jobs, const Model& m,
                      const std::vector<std::string>& targets, std::int64_t count) {
  RefreshResult res;
  res.JobsOK = true;
  res.Jobs = std::move(jobs);
  if (count <= 0) return res;
  for (const std::string& id : targets) {
    const auto it = m.lastSeq.find(id);
    const std::int64_t from = (it == m.lastSeq.end() ? 0 : it->second) + 1;
    res.Events[id] = eventRun(id, from, count);
    res.Points[SeriesKey{id, "loss"}] = pointRun(from, count);
    res.Points[SeriesKey{id, "only-" + id}] = pointRun(from, count);
  }
  return res;
}

// A service that starts a job before every pass: the list holds the two
// pinned long runs and the newest 20 jobs, newest first, and the user
// selects each new job (index 0), which the next pass then fetches for.
TEST(Retention, ThousandJobsThroughTheListKeepOnlyListedAndRecentlyCharted) {
  constexpr int total = 1000;
  constexpr int listed = 20;
  Model m = modelWith();
  m.pinned = {{"pin-a", true}, {"pin-b", true}};
  m.jobs = jobsNamed({"pin-a", "pin-b"});
  for (int i = 0; i < total; ++i) {
    std::vector<std::string> ids;
    for (int k = i; k >= 0 && k > i - listed; --k) ids.push_back(churnID(k));
    ids.push_back("pin-a");
    ids.push_back("pin-b");
    // The pass fetches for the selection and the pins as the model has them
    // when it starts, as refreshCmd does.
    const std::vector<std::string> targets = loadTargets(m);
    m = applyRefresh(std::move(m), passFor(jobsNamed(ids), m, targets, 2)).first;
    m.selected = 0;
  }

  // Every listed job keeps what it was fetched, and the pins all their
  // events: 2 per pass, 2 000 in all, just at the cap.
  for (const JobSummary& j : m.jobs) {
    if (!m.lastSeq.contains(j.JobID)) continue;  // listed, never fetched yet
    const std::int64_t seq = m.lastSeq.at(j.JobID);
    EXPECT_EQ(m.events.at(j.JobID).size(), static_cast<std::size_t>(seq)) << j.JobID;
    EXPECT_EQ(m.points.at(SeriesKey{j.JobID, "loss"}).size(), static_cast<std::size_t>(seq));
    EXPECT_NE(m.points.at(SeriesKey{j.JobID, "loss"}).Digest(), nullptr) << j.JobID;
  }
  EXPECT_EQ(m.lastSeq.at("pin-a"), 2 * total);
  EXPECT_EQ(m.events.at("pin-b").front().Seq, 1);
  EXPECT_EQ(m.events.at("pin-b").size(), 2u * total);

  // Of the jobs that left the list only the eight charted last are kept:
  // the eight that left most recently, each whole.
  std::set<std::string> want;
  // The newest job is listed but not fetched yet: it has nothing.
  for (const JobSummary& j : m.jobs) {
    if (j.JobID != churnID(total - 1)) want.insert(j.JobID);
  }
  for (int k = total - listed - 8; k < total - listed; ++k) want.insert(churnID(k));
  EXPECT_EQ(jobsWithData(m), want);
  const std::string oldestKept = churnID(total - listed - 8);
  EXPECT_THAT(seqsOf(m.events.at(oldestKept)), ElementsAre(1, 2));
  EXPECT_EQ(m.points.at(SeriesKey{oldestKept, "only-" + oldestKept}).size(), 2u);

  // The metric list follows: metrics only dropped jobs had are gone.
  EXPECT_EQ(m.metrics.size(), 1 + jobsWithData(m).size());
  EXPECT_EQ(std::count(m.metrics.begin(), m.metrics.end(), "only-" + churnID(0)), 0);
}

// Every list starts with "head", which stays selected, so the jobs stamped as
// charted are exactly those a pass brings events for.
std::vector<JobSummary> headAnd(const std::string& id) {
  return jobsNamed({"head", id});
}

TEST(Retention, DroppedJobComesBackFromItsFirstEventAndAKeptOneGoesOn) {
  Model m = modelWith(jobsNamed({"head"}));
  m.cfg.MaxOverlays = 1;
  m = applyRefresh(std::move(m), passFor(headAnd("old"), m, {"old"}, 4)).first;

  // "old" leaves the list; one departed job may keep its data, so it does.
  m = applyRefresh(std::move(m), passFor(headAnd("x"), m, {}, 0)).first;
  EXPECT_EQ(m.lastSeq.at("old"), 4);
  // Back in the list it goes on after its last event.
  m = applyRefresh(std::move(m), passFor(headAnd("old"), m, {"old"}, 2)).first;
  EXPECT_THAT(seqsOf(m.events.at("old")), ElementsAre(1, 2, 3, 4, 5, 6));

  // "x" is charted after "old"; once both have left, only "x" is kept.
  m = applyRefresh(std::move(m), passFor(headAnd("x"), m, {"x"}, 1)).first;
  m = applyRefresh(std::move(m), passFor(headAnd("y"), m, {}, 0)).first;
  EXPECT_EQ(jobsWithData(m), (std::set<std::string>{"head", "x"}));
  EXPECT_FALSE(lastSeqSnapshot(m).contains("old"));
  EXPECT_THAT(m.metrics, ElementsAre("loss", "only-x"));

  // Back again, it is asked for from its first event and read once.
  m = applyRefresh(std::move(m), passFor(headAnd("old"), m, {"old"}, 6)).first;
  EXPECT_THAT(seqsOf(m.events.at("old")), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(m.points.at(SeriesKey{"old", "loss"}).size(), 6u);
}

TEST(Retention, OnlyAFullJobListDropsData) {
  Model m = modelWith(jobsNamed({"a", "b"}));
  m.cfg.MaxOverlays = 0;
  m = applyRefresh(std::move(m), passFor(jobsNamed({"a", "b"}), m, {"a", "b"}, 2)).first;
  // A stale pass carries no job list: nothing has left it.
  RefreshResult stale;
  stale.Stale = true;
  m = applyRefresh(std::move(m), std::move(stale)).first;
  EXPECT_EQ(jobsWithData(m), (std::set<std::string>{"a", "b"}));
  // With no departed job kept, leaving the list drops the data at once.
  m = applyRefresh(std::move(m), passFor(jobsNamed({"b"}), m, {}, 0)).first;
  EXPECT_EQ(jobsWithData(m), (std::set<std::string>{"b"}));
  m = applyRefresh(std::move(m), passFor({}, m, {}, 0)).first;
  EXPECT_THAT(jobsWithData(m), IsEmpty());
  EXPECT_THAT(m.metrics, IsEmpty());
}

}  // namespace
}  // namespace orvik::monitor
