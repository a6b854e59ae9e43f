// Several homes on screen: the home column of the jobs list, and the header
// naming each home that is not live.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "jobs_fixture.h"
#include "monitor/view/header.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using jobstest::job;
using jobstest::withJobs;
using plain::innerRows;
using plain::stripSGR;
using plain::trimRight;

JobSummary homeJob(std::string home, std::string id, std::string name) {
  // The id carries the home as a prefix so two homes can each hold a job "a" without sharing an
  // id.
  JobSummary j = job(home + "/" + id, std::move(name));
  j.Home = std::move(home);
  return j;
}

std::string firstRow(const Model& m, int i) {
  // The block's first row at 40 inner columns, unstyled and trimmed, holding the marks, the home
  // column if any, the name and the status.
  return trimRight(stripSGR(jobBlock(m, i, 40)[0]));
}

TEST(HomesView, TheJobsListShowsTheHomeOnlyWhenThereAreSeveral) {
  Model m = withJobs({homeJob("box", "a", "train"), homeJob("gpu-12", "a", "eval")});
  // One home, or none named: the row is as it always was.
  const std::string plainRow = firstRow(withJobs({job("a", "train")}), 0);
  EXPECT_EQ(plainRow, ">●  train                        running");
  // A single listed home draws no home column.
  m.homes = {{"gpu-12", ""}};
  EXPECT_EQ(firstRow(m, 0), plainRow);

  m.homes = {{"box", ""}, {"gpu-12", "gpu-12: stale"}};
  // With two homes the column is as wide as the longest name, "gpu-12" (6), plus a space, so "box"
  // is padded to 7; a home's status text does not alter the column.
  EXPECT_EQ(firstRow(m, 0), ">●  box    train                 running");
  EXPECT_EQ(firstRow(m, 1), " ●  gpu-12 eval                  running");
}

TEST(HomesView, TheHeaderNamesEachHomeThatIsNotLiveSafely) {
  Model m = withJobs({});
  m.now = [] { return frametest::fixedNow; };
  const auto metaRow = [&m] {
    const std::vector<std::string> rows =
        innerRows(renderSummaryHeader(m, rect{0, 0, 160, headerH}));
    // Row 3 of the header is the meta line, where homes that are not live are named.
    return trimRight(rows[3]);
  };
  const std::string live = metaRow();
  m.homes = {{"box", ""}, {"gpu1", ""}};
  // Homes with an empty status count as live and add nothing to the meta line.
  EXPECT_EQ(metaRow(), live);

  m.homes = {{"box", ""},
             {"gpu1", "gpu1: unreachable (Connection refused)"},
             {"gpu2", "gpu2: link lost (\x1b[2Jboom)"}};
  const std::string row = metaRow();
  EXPECT_NE(row.find("gpu1: unreachable (Connection refused)"), std::string::npos) << row;
  EXPECT_NE(row.find("gpu2: link lost"), std::string::npos) << row;
  // The escape byte in gpu2's message must not reach the row, while the readable part does; box,
  // being live, is not named.
  EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;
  EXPECT_EQ(row.find("box"), std::string::npos) << row;
}

}  // namespace
}  // namespace orvik::monitor
