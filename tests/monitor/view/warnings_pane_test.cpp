// The warnings pane ("w"): the newest warnings, newest last, each with its
// job, the column or data key, and the reason, cut to the pane.

#include "monitor/view/warnings_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/view/lower_panes.h"
#include "monitor/view/plain_text.h"

namespace orvik::monitor {
namespace {

using plain::plainLines;

// Builds a model with one job and the warnings log marked shown. The warnings are appended in the
// order given, which the pane treats as oldest first.
Model withWarnings(std::vector<Warning> ws) {
  Model m = New(Config{}, nullptr);
  JobSummary j;
  j.JobID = "train-1";
  m.jobs.push_back(j);
  m.warnLog.shown = true;
  for (Warning& w : ws) m.warnLog.recent.push_back(std::move(w));
  return m;
}

// jobList warnings prefix their name with "column" and eventData warnings with "key". A remote
// warning with no job shows "-" and the bare name. The escape character in the first job ID
// appears as a visible ␛ sign. The REASON column is cut at the border with no mark.
TEST(WarningsPane, NewestLastWithJobColumnOrKeyAndReason) {
  const Model m = withWarnings({
      {WarningSource::jobList, "j\x1b[2J", "status", "converting NULL to string is unsupported"},
      {WarningSource::eventData, "train-1", "loss", "text, not a number"},
      {WarningSource::remote, "", "remote.sqlite", "could not be read"},
  });
  const std::vector<std::string> want = {
      "╭─ Warnings · newest last ─────────────────────────────────────────────────────╮",
      "│JOB                  COLUMN / KEY             REASON                          │",
      "│j␛[2J                column status            converting NULL to string is uns│",
      "│train-1              key loss                 text, not a number              │",
      "│-                    remote.sqlite            could not be read               │",
      "│                                                                              │",
      "╰──────────────────────────────────────────────────────────────────────────────╯",
  };
  // Seven rows leave room for four warnings under the header, so with three the last inner row is
  // blank.
  EXPECT_EQ(plainLines(renderLower(m, rect{0, 0, 80, 7})), want);
}

TEST(WarningsPane, ShowsTheNewestWhenTheyOutnumberTheRowsAndNothingWhenNone) {
  std::vector<Warning> many;
  for (int i = 0; i < 30; ++i) {
    many.push_back(
        {WarningSource::eventData, "train-1", "k" + std::to_string(i), "text, not a number"});
  }
  const std::vector<std::string> rows =
      plain::innerRows(renderLower(withWarnings(many), rect{0, 0, 80, 5}));
  ASSERT_EQ(rows.size(), 3u);
  // rfind(prefix, 0) == 0 tests that the row starts with the prefix. The last row holds k29, the
  // newest.
  EXPECT_EQ(rows[2].rfind("train-1              key k29 ", 0), 0u) << rows[2];
  // The first row holds k27, so the three newest are kept in order and k0 to k26 are dropped.
  EXPECT_EQ(rows[0].rfind("train-1              key k27 ", 0), 0u) << rows[0];

  const std::vector<std::string> none =
      plain::innerRows(renderLower(withWarnings({}), rect{0, 0, 80, 5}));
  // With no warnings, the first inner row reads "(no entries)" rather than a blank pane.
  EXPECT_EQ(plain::trimRight(none[0]), "(no entries)");
}

}  // namespace
}  // namespace orvik::monitor
