#include "monitor/model/job_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik::monitor {
namespace {

JobSummary trainJob() {
  JobSummary j;
  j.JobID = "job-7f3a";
  j.Name = "  Train ResNet Größe ";
  j.Status = "failed";
  j.Tags = {"gpu", "Nightly"};
  j.Home = "gpu1";
  return j;
}

TEST(JobMatch, Table) {
  struct Case {
    const char* query;
    bool want;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"   ", true},
      {"train", true},    // name, other case
      {"RESNET", true},   // typed upper, name mixed
      {"grösse", false},  // ß stays ß: case is folded letter by letter
      {"größe", true},    // non-ASCII folded: Ö against ö
      {"GRÖßE", true},
      {"7f3a", true},           // job id
      {"fail", true},           // status
      {"nightly", true},        // tag
      {"train gpu", true},      // every word must match
      {"train cpu", false},     // one word misses
      {"status:failed", true},  // restricted to the status
      {"status:FAIL", true},
      {"status:train", false},  // the name does not count
      {"tag:gpu", true},
      {"tag:night tag:gpu", true},
      {"tag:failed", false},  // the status does not count
      {"status:", true},      // a bare prefix is no term yet
      {"name:train", false},  // an unknown prefix is part of the word
      {"  train   failed  ", true},
      {"job-7f3b", false},
      {"home:gpu1", true},  // the home's whole short name
      {"home:GPU1", true},
      {"home:gpu", false},  // a part of it is not gpu1's
      {"home:gpu10", false},
      {"home:gpu1 status:failed", true},
      {"gpu1", false},  // only "home:" looks at the home
  };
  const JobSummary j = trainJob();
  for (const Case& c : cases) {
    EXPECT_EQ(jobMatches(j, parseFilter(c.query)), c.want) << '"' << c.query << '"';
  }
}

TEST(JobMatch, EmptyNameFallsBackToTheID) {
  JobSummary j;
  j.JobID = "abc";
  j.Status = "running";
  EXPECT_TRUE(jobMatches(j, parseFilter("ab")));
}

TEST(JobMatch, FoldCaseKeepsInvalidBytes) {
  EXPECT_EQ(foldCase("AbÇ\xff"), "abç\xff");
}

}  // namespace
}  // namespace orvik::monitor
