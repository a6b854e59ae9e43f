/*
 * Tests the job colour palette: the FNV-1a hash and the slot taken from its low bits, AssignSlots
 * spreading ids over slots, the clamped slot lookup with its colours for each background, and
 * which jobs a chart overlays. withJobs builds a model through New, with one point for each job
 * that has data. visibleOverlayJobs and allChartJobIDs count that point as data.
 */
#include "monitor/model/palette.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvik::monitor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

JobSummary job(const std::string& id) {
  JobSummary j;
  j.JobID = id;
  return j;
}

// A model whose listed jobs are `ids`; the jobs in `withData` have one point
// of `metric`.
Model withJobs(const std::vector<std::string>& ids, const std::vector<std::string>& withData,
               const std::string& metric = "loss") {
  Model m = New(Config{}, nullptr);
  for (const auto& id : ids) m.jobs.push_back(job(id));
  for (const auto& id : withData)
    m.points[SeriesKey{id, metric}].push_back(MakePoint("e", 1, 1, 1));
  return m;
}

std::vector<std::string> ids(const std::vector<JobSummary>& jobs) {
  std::vector<std::string> out;
  for (const auto& j : jobs) out.push_back(j.JobID);
  return out;
}

// With eight slots hashSlot keeps the low three bits: 0x1A47E90B ends in binary 011, giving 3. The
// \xff case spells out one round, xor then multiply; a byte read as a signed char would be
// sign-extended before the xor.
TEST(HashSlot, IsLowBitsOfFnv1a) {
  EXPECT_EQ(fnv1a32("abc"), 0x1A47E90Bu);
  EXPECT_EQ(hashSlot("abc"), 3);
  EXPECT_EQ(fnv1a32(""), 2166136261u);
  EXPECT_EQ(hashSlot(""), 5);
  // Bytes above 0x7f must hash as unsigned values.
  EXPECT_EQ(fnv1a32("\xff"), (2166136261u ^ 0xffu) * 16777619u);
}

TEST(AssignSlots, DistinctHashesKeepTheirSlots) {
  // Three ids whose hash slots differ each keep their own hash slot, whatever order they come in.
  EXPECT_THAT(AssignSlots({"job-3", "job-1", "job-2"}),
              UnorderedElementsAre(Pair("job-1", 6), Pair("job-2", 3), Pair("job-3", 0)));
}

// Ids are placed in sorted order: job-1, job-10, job-2 and so on. A taken slot sends an id on to
// the next one, as job-5 goes from 2, held by job-10, past 3, held by job-2, to 4. Once all eight
// slots are held, job-8 and job-9 share slots already taken.
TEST(AssignSlots, ProbesInSortedOrderThenShares) {
  std::vector<std::string> in;
  for (int i = 10; i >= 1; --i) in.push_back("job-" + std::to_string(i));
  const std::vector<std::string> before = in;
  EXPECT_THAT(
      AssignSlots(in),
      UnorderedElementsAre(Pair("job-1", 6), Pair("job-10", 2), Pair("job-2", 3), Pair("job-3", 0),
                           Pair("job-4", 5), Pair("job-5", 4), Pair("job-6", 7), Pair("job-7", 1),
                           Pair("job-8", 1), Pair("job-9", 6)));
  // AssignSlots leaves the caller's vector in its own order.
  EXPECT_EQ(in, before);
}

TEST(AssignSlots, AnEarlierIdTakesTheSlotOfALaterOne) {
  EXPECT_THAT(AssignSlots({"job-5"}), UnorderedElementsAre(Pair("job-5", 2)));
  // job-10 sorts ahead of job-5 and takes slot 2 first, so job-5 moves on to 3.
  EXPECT_THAT(AssignSlots({"job-5", "job-10"}),
              UnorderedElementsAre(Pair("job-10", 2), Pair("job-5", 3)));
  EXPECT_TRUE(AssignSlots({}).empty());
}

// A palette of six colours: six jobs never share one, the seventh does.
TEST(AssignSlots, FewerSlotsAreAllTakenBeforeAnyIsShared) {
  std::vector<std::string> ids;
  for (int i = 1; i <= 7; ++i) ids.push_back("job-" + std::to_string(i));
  // The second argument narrows the palette to six slots, so the first six ids all differ and only
  // job-7 has to share.
  const auto slots = AssignSlots(ids, 6);
  std::set<int> firstSix;
  for (int i = 1; i <= 6; ++i) {
    const int s = slots.at("job-" + std::to_string(i));
    EXPECT_TRUE(s >= 0 && s < 6) << s;
    firstSix.insert(s);
  }
  EXPECT_EQ(firstSix.size(), 6u);
  EXPECT_LT(slots.at("job-7"), 6);
}

TEST(Palette, IndexIsClampedAndColoursFollowTheBackground) {
  for (int i = 0; i < NumPaletteSlots; ++i) EXPECT_EQ(palette[static_cast<size_t>(i)].Slot, i);
  // Indexes out of range clamp to the first or last slot rather than wrapping.
  EXPECT_EQ(PaletteSlotByIndex(-1).Slot, 0);
  EXPECT_EQ(PaletteSlotByIndex(12).Slot, 7);

  // The second argument selects the colour for the background; slot 4 has two colours, while slot
  // 3 is the same for both.
  EXPECT_EQ(slotColor(-1, false), tui::Color::Hex("#2a78d6"));
  EXPECT_EQ(slotColor(12, true), tui::Color::Hex("#d95926"));
  EXPECT_EQ(slotColor(4, false), tui::Color::Rgb(0x4a, 0x3a, 0xa7));
  EXPECT_EQ(slotColor(4, true), tui::Color::Rgb(0x90, 0x85, 0xe9));
  EXPECT_EQ(slotColor(3, false), slotColor(3, true));
  for (int i = 0; i < NumPaletteSlots; ++i) {
    EXPECT_TRUE(slotColor(i, false).set) << i;
    EXPECT_TRUE(slotColor(i, true).set) << i;
  }
}

TEST(VisibleOverlayJobs, WithoutPinsOrSelectionTakesFirstJobsWithData) {
  std::vector<std::string> all;
  for (int i = 0; i < 11; ++i) all.push_back("j" + std::to_string(i));
  Model m = withJobs(all, {"j0", "j2", "j3", "j4", "j5", "j6", "j7", "j8", "j9", "j10"});
  m.selected = -1;
  // j1 has no data and is skipped, and the list stops at eight, so j9 and j10 fall off; no job has
  // acc data, so that chart overlays nothing.
  EXPECT_THAT(ids(visibleOverlayJobs(m, "loss")),
              ElementsAre("j0", "j2", "j3", "j4", "j5", "j6", "j7", "j8"));
  EXPECT_TRUE(visibleOverlayJobs(m, "acc").empty());
}

TEST(VisibleOverlayJobs, OrderIsPinnedThenSelectedThenTheRest) {
  struct Case {
    const char* name;
    int selected;
    std::vector<std::string> pinned;
    std::vector<std::string> want;
  };
  // Jobs a..e in list order; b has no data.
  const std::vector<Case> cases = {
      {"selected moves to front of rest", 3, {}, {"d", "a", "c", "e"}},
      {"selected without data is left out", 1, {}, {"a", "c", "d", "e"}},
      {"pinned come first in list order", 0, {"e", "c"}, {"c", "e", "a", "d"}},
      {"selected pinned stays among pinned", 4, {"c", "e"}, {"c", "e", "a", "d"}},
      {"pinned without data is left out", 0, {"b"}, {"a", "c", "d", "e"}},
  };
  // b has no data in every case, so selecting or pinning it adds nothing. Pinned jobs keep list
  // order, not pin order, and a selected job that is pinned is not moved again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = withJobs({"a", "b", "c", "d", "e"}, {"a", "c", "d", "e"});
    m.selected = c.selected;
    for (const auto& p : c.pinned) m.pinned[p] = true;
    EXPECT_THAT(ids(visibleOverlayJobs(m, "loss")), ElementsAreArray(c.want));
  }
}

TEST(VisibleOverlayJobs, NinePinnedCrowdOutEverythingElse) {
  std::vector<std::string> all;
  for (int i = 1; i <= 10; ++i) all.push_back("p" + std::to_string(i));
  all.push_back("free");
  Model m = withJobs(all, all);
  for (int i = 1; i <= 9; ++i) m.pinned["p" + std::to_string(i)] = true;
  m.selected = 10;  // "free", unpinned
  // Only the first eight pinned jobs fit, so p9, p10 and the selected "free" are left out; a cap
  // of zero shows nothing at all.
  EXPECT_THAT(ids(visibleOverlayJobs(m, "loss")),
              ElementsAre("p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"));

  m.cfg.MaxOverlays = 0;
  EXPECT_TRUE(visibleOverlayJobs(m, "loss").empty());
}

TEST(VisibleOverlayJobs, AnEmptySeriesIsNoData) {
  Model m = withJobs({"a", "b"}, {"a"});
  // operator[] creates the key with an empty series, and b still counts as having no data even
  // while it is selected.
  m.points[SeriesKey{"b", "loss"}];  // key present, no points
  m.selected = 1;
  EXPECT_THAT(ids(visibleOverlayJobs(m, "loss")), ElementsAre("a"));
}

TEST(AllChartJobIDs, ListedJobsWithAnyDataSortedOnce) {
  // zeta is listed twice but comes out once, and alpha counts through acc, so any metric will do.
  // "empty" has only an empty series, and "gone" has data but is not listed.
  Model m = withJobs({"zeta", "alpha", "empty", "nodata", "zeta"}, {"zeta"});
  m.points[SeriesKey{"alpha", "acc"}].push_back(MakePoint("e", 1, 1, 1));
  m.points[SeriesKey{"empty", "loss"}];                                    // no points
  m.points[SeriesKey{"gone", "loss"}].push_back(MakePoint("e", 1, 1, 1));  // not listed
  EXPECT_THAT(allChartJobIDs(m), ElementsAre("alpha", "zeta"));
  EXPECT_TRUE(allChartJobIDs(New(Config{}, nullptr)).empty());
}

}  // namespace
}  // namespace orvik::monitor
