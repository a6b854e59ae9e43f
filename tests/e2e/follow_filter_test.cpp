// The log pane following a log that the demo service keeps writing, and
// the job list filter typed, kept and clicked through in the real monitor.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"

namespace orvik::e2e {
namespace {

// The lines of the log pane, whichever job it shows.
std::vector<std::string> logLines(const Screen& s) {
  return PaneLines(s, "Logs · ");
}

TEST(E2EFollow, TheLogPaneFollowsAGrowingLog) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  // Slow enough that no job finishes and reorders the list meanwhile.
  auto service = StartDemoService(home, 2, dir.Join("demo.log"));
  ASSERT_TRUE(service);
  const std::string id = ExpectedJobList(home).at(0).id;
  const std::string title = "Logs · " + id;

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("sel: " + id));
  ASSERT_TRUE(tm->Type("l"));
  ASSERT_TRUE(tm->WaitUntil("log lines of " + id, [&](const Screen& s) {
    return s.Contains("╭─ " + title + " ─") && !logLines(s).empty();
  }));

  ASSERT_TRUE(tm->Type("f"));
  ASSERT_TRUE(tm->WaitUntil("follow in the title and the status bar", [&](const Screen& s) {
    return s.Contains("╭─ " + title + " · follow ─") &&
           StatusLine(s).find(" · follow · ") != std::string::npos;
  }));
  // New lines arrive with no key pressed, twice over.
  for (int round = 0; round < 2; ++round) {
    const std::vector<std::string> before = logLines(tm->last());
    ASSERT_TRUE(tm->WaitUntil("new log lines", [&](const Screen& s) {
      const std::vector<std::string> now = logLines(s);
      return s.Contains("╭─ " + title + " · follow ─") && !now.empty() && now != before;
    }));
  }

  // "f" again: the pane is a snapshot once more.
  ASSERT_TRUE(tm->Type("f"));
  ASSERT_TRUE(tm->WaitForTextGone(" · follow"));

  tm.reset();
  EXPECT_EQ(service->Stop(), 0) << service->Log();
}

// The last complete line of a file, or empty.
std::string lastLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!in.eof()) last = line;
  }
  return last;
}

// The lowest non-blank line of the pane, without trailing blanks.
std::string bottomLine(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    std::string l = *it;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    if (!l.empty()) return l;
  }
  return "";
}

TEST(E2EFollow, TheMainJobsNewestStdoutLineShowsAtTheBottom) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  auto service = StartDemoService(home, 2, dir.Join("demo.log"));
  ASSERT_TRUE(service);
  std::string id;
  for (const ListedJob& j : ExpectedJobList(home)) {
    if (j.name == "gpt2-small-pretrain") id = j.id;
  }
  ASSERT_FALSE(id.empty()) << "the demo's main job";
  const std::string out = home + "/logs/" + id + ".out";

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText("Jobs ("));
  ASSERT_TRUE(tm->Type("/gpt2-small-pretrain"));
  ASSERT_TRUE(tm->Keys({"Enter"}));
  ASSERT_TRUE(tm->WaitForText("sel: " + id));
  ASSERT_TRUE(tm->Type("lf"));
  const std::string title = "Logs · " + id;
  ASSERT_TRUE(tm->WaitForText("╭─ " + title + " · follow ─"));

  // The bottom row is the newest line the job wrote to stdout, however many
  // stderr lines its log holds; and again once the job has written more.
  std::string first;
  ASSERT_TRUE(tm->WaitUntil("the newest stdout line at the bottom", [&](const Screen& s) {
    const std::string bottom = bottomLine(PaneLines(s, title));
    const std::string want = "[stdout] " + lastLine(out);
    if (bottom != want.substr(0, bottom.size()) || bottom.size() < 20) return false;
    first = bottom;
    return true;
  }));
  ASSERT_TRUE(tm->WaitUntil("a newer stdout line at the bottom", [&](const Screen& s) {
    const std::string bottom = bottomLine(PaneLines(s, title));
    const std::string want = "[stdout] " + lastLine(out);
    return bottom != first && bottom.size() >= 20 && bottom == want.substr(0, bottom.size());
  }));

  tm.reset();
  EXPECT_EQ(service->Stop(), 0) << service->Log();
}

class E2EFilter : public DemoSnapshotTest {
 protected:
  void Start() {
    tm_ = StartMonitor(home(), 160, 48);
    ASSERT_TRUE(tm_);
    ASSERT_TRUE(tm_->WaitForText("Jobs (" + std::to_string(jobs_.size()) + ")"));
  }
  std::string title(std::size_t shown) const {
    return "Jobs (" + std::to_string(shown) + "/" + std::to_string(jobs_.size()) + ")";
  }
  std::unique_ptr<TmuxSession> tm_;
};

TEST_F(E2EFilter, ByNameThenClickTheMatch) {
  Start();
  const ListedJob& target = jobs_.back();
  ASSERT_TRUE(tm_->Type("/"));
  ASSERT_TRUE(tm_->WaitForText(title(jobs_.size())));
  ASSERT_TRUE(tm_->Type(target.name));
  ASSERT_TRUE(tm_->WaitUntil("only jobs named like " + target.name, [&](const Screen& s) {
    const std::vector<std::string> rows = JobRows(s);
    return s.Contains("/" + target.name + "█") && !rows.empty() &&
           rows[0].find(target.name) != std::string::npos;
  }));
  ASSERT_TRUE(tm_->Keys({"Enter"}));
  ASSERT_TRUE(tm_->WaitForTextGone("█"));

  auto hit = tm_->last().Find(target.name);
  auto box = tm_->last().FindBox("Jobs (");
  ASSERT_TRUE(hit && box);
  ASSERT_GT(hit->row, box->y) << "the match is drawn in the panel";
  ASSERT_TRUE(tm_->Click(box->x + 2, hit->row + 1));
  ASSERT_TRUE(tm_->WaitForText("sel: " + target.id));

  // Esc clears the filter; the clicked job stays selected.
  ASSERT_TRUE(tm_->Type("/"));
  ASSERT_TRUE(tm_->Keys({"Escape"}));
  ASSERT_TRUE(tm_->WaitForText("Jobs (" + std::to_string(jobs_.size()) + ")"));
  EXPECT_EQ(SelectedID(tm_->last()), target.id);
}

TEST_F(E2EFilter, ByStatusWithClicksOnTheFilteredList) {
  Start();
  std::vector<ListedJob> failed;
  for (const ListedJob& j : jobs_) {
    if (j.status == "failed") failed.push_back(j);
  }
  ASSERT_FALSE(failed.empty());
  ASSERT_TRUE(tm_->Type("/status:failed"));
  ASSERT_TRUE(tm_->Keys({"Enter"}));
  ASSERT_TRUE(tm_->WaitForText(title(failed.size())));
  EXPECT_EQ(SelectedID(tm_->last()), failed[0].id) << "the selection moves into the list";

  // The k-th block of the filtered panel is the k-th failed job.
  const std::vector<std::string> rows = JobRows(tm_->last());
  ASSERT_GE(rows.size(), failed.size());
  auto box = tm_->last().FindBox(title(failed.size()));
  ASSERT_TRUE(box);
  const std::size_t k = failed.size() - 1;
  EXPECT_NE(rows[k].find(failed[k].name), std::string::npos) << rows[k];
  ASSERT_TRUE(tm_->Click(box->x + 3, box->y + 1 + static_cast<int>(k) * 3 + 2));
  ASSERT_TRUE(tm_->WaitForText("sel: " + failed[k].id));

  // The input row hits no job; "j" after it moves within the failed jobs.
  ASSERT_TRUE(tm_->Click(box->x + 3, box->y + box->h - 2));
  ASSERT_TRUE(tm_->Keys({"k"}));
  const std::string want = failed[k > 0 ? k - 1 : 0].id;
  ASSERT_TRUE(tm_->WaitForText("sel: " + want));

  // The header still counts every job.
  EXPECT_NE(tm_->last().text().find("jobs " + std::to_string(jobs_.size())), std::string::npos);
}

}  // namespace
}  // namespace orvik::e2e
