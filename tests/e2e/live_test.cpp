// The monitor over a state home that the demo job service keeps writing:
// what arrives shows up, and the job list reorders as jobs start.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "fixtures/state_home.h"

namespace orvik::e2e {
namespace {

std::optional<double> headerEvents(const Screen& s) {
  return NumberAfter(s.text(), " · events ");
}

TEST(E2ELive, ValuesUpdateAsNewEventsArrive) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  // Slow enough that no job finishes (and reorders the list) meanwhile.
  auto service = StartDemoService(home, 2, dir.Join("demo.log"));
  ASSERT_TRUE(service);
  const std::string selected = ExpectedJobList(home).at(0).id;

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitUntil("progress of the selected job", [](const Screen& s) {
    return MetricValue(s, "progress.current") && headerEvents(s);
  }));
  const double progress0 = *MetricValue(tm->last(), "progress.current");
  double events = *headerEvents(tm->last());

  // The header's event count keeps rising...
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(
        tm->WaitUntil("more than " + std::to_string(events) + " events", [&](const Screen& s) {
          auto n = headerEvents(s);
          return n && *n > events;
        }));
    events = *headerEvents(tm->last());
  }
  // ... and so do the selected job's progress and its chart's readout.
  ASSERT_TRUE(tm->WaitUntil("progress beyond " + std::to_string(progress0), [&](const Screen& s) {
    auto v = MetricValue(s, "progress.current");
    auto chart = ChartBox(s, "progress.current");
    if (!v || *v <= progress0 || !chart) return false;
    auto readout = NumberAfter(s.Row(chart->y), ": ");
    return readout && *readout > progress0;
  }));
  EXPECT_EQ(SelectedID(tm->last()), selected);

  tm.reset();
  EXPECT_EQ(service->Stop(), 0) << "a clean exit on SIGTERM:\n" << service->Log();
}

TEST(E2ELive, AJobThatStartsRunningMovesToTheFront) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  // Fast: the nearly finished run completes within seconds and the longest
  // waiting job takes its place.
  auto service = StartDemoService(home, 20, dir.Join("demo.log"));
  ASSERT_TRUE(service);

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitUntil("llama-lora-r16 running at the top", [](const Screen& s) {
    auto rows = JobRows(s);
    return !rows.empty() && rows[0].find("llama-lora-r16") != std::string::npos &&
           rows[0].ends_with(" running");
  }));
  ASSERT_TRUE(tm->WaitUntil("resnet50-imagenet completed", [](const Screen& s) {
    for (const auto& row : JobRows(s)) {
      if (row.find("resnet50-imagenet") != std::string::npos) return row.ends_with(" completed");
    }
    return false;
  }));
  // The service keeps two jobs waiting: a new one was submitted.
  EXPECT_TRUE(tm->WaitForText("Jobs (15)"));

  tm.reset();
  EXPECT_EQ(service->Stop(), 0) << service->Log();
}

TEST(E2ELive, TheSelectionStaysOnItsJobWhileTheListReorders) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string home = dir.Join("home");
  auto service = StartDemoService(home, 20, dir.Join("demo.log"));
  ASSERT_TRUE(service);

  auto tm = StartMonitor(home, 160, 48);
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitUntil("a job selected", [](const Screen& s) {
    const auto id = SelectedID(s);
    return id && !id->empty();
  }));
  const std::string first = *SelectedID(tm->last());
  ASSERT_TRUE(tm->Keys({"j"}));
  ASSERT_TRUE(tm->WaitUntil("the next job selected", [&](const Screen& s) {
    const auto id = SelectedID(s);
    return id && !id->empty() && *id != first;
  }));
  const std::string chosen = *SelectedID(tm->last());

  // A run completes and a waiting job starts: the list reorders under it.
  ASSERT_TRUE(tm->WaitUntil("resnet50-imagenet completed", [](const Screen& s) {
    for (const auto& row : JobRows(s)) {
      if (row.find("resnet50-imagenet") != std::string::npos) return row.ends_with(" completed");
    }
    return false;
  }));
  ASSERT_TRUE(tm->WaitForText("Jobs (15)"));
  EXPECT_EQ(SelectedID(tm->last()), chosen);

  tm.reset();
  EXPECT_EQ(service->Stop(), 0) << service->Log();
}

// The progress of a running job nobody is looking at: in the jobs list and
// the attention figure from the first frame, and current as it moves.
TEST(E2ELive, AJobNotSelectedShowsItsNewProgress) {
  orvik::testing::TempDir dir("orvik-e2e");
  std::filesystem::create_directories(dir.Join("home"));
  orvik::testing::StateHome home(dir.Join("home"));
  ASSERT_TRUE(home.CreateJobsDB().ok());
  ASSERT_TRUE(home.AddJobs({orvik::testing::MakeJob("alpha", "running"),
                            orvik::testing::MakeJob("beta", "running"),
                            orvik::testing::MakeJob("gone", "failed")})
                  .ok());
  ASSERT_TRUE(
      home.AddEvents(
              {orvik::testing::MakeEvent("alpha", 1, "progress", R"({"current":14,"total":100})"),
               orvik::testing::MakeEvent("beta", 1, "progress", R"({"current":36,"total":100})")})
          .ok());

  auto tm = StartMonitor(home.home(), 120, 40);
  ASSERT_TRUE(tm);
  // Both running jobs below 100 % and the failed one, before any selection
  // has fetched a second job's events.
  ASSERT_TRUE(tm->WaitUntil("both bars and the attention figure", [](const Screen& s) {
    return s.Contains("14%") && s.Contains("36%") && SelectedID(s);
  }));
  EXPECT_TRUE(tm->last().Contains("attention 3")) << tm->last().text();

  // Select the other running job, so that the first one is left behind.
  const std::string first = *SelectedID(tm->last());
  const std::string other = first == "alpha" ? "beta" : "alpha";
  ASSERT_TRUE(tm->Type("j"));
  ASSERT_TRUE(tm->WaitUntil("the other job selected",
                            [&](const Screen& s) { return SelectedID(s) == other; }));

  ASSERT_TRUE(home.AddEvents({orvik::testing::MakeEvent(first, 2, "progress",
                                                        R"({"current":91,"total":100})")})
                  .ok());
  ASSERT_TRUE(tm->WaitUntil(first + " at 91 %", [](const Screen& s) {
    // The bar rows of the jobs panel, not only its name rows.
    for (const std::string& row : PaneLines(s, "Jobs")) {
      if (row.find("91%") != std::string::npos) return true;
    }
    return false;
  }));
  EXPECT_EQ(SelectedID(tm->last()), other);
}

}  // namespace
}  // namespace orvik::e2e
