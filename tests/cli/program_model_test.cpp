// The monitor's model in the real program loop, without a terminal.

#include "cli/program_model.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include "config/config.h"
#include "monitor/model/filter_input.h"
#include "tui/program.h"
#include "tui/renderer.h"

namespace orvik::cli {
namespace {

// A megabyte pasted as plain keys into the filter input, ctrl+c right behind
// it, all waiting before the loop reads: with no frame limit, every frame
// drawn after the first would be one that ctrl+c waited for.
TEST(ProgramModel, CtrlCAfterAMegabytePasteQuitsBeforeAnotherFrame) {
  char path[] = "/tmp/orvik-paste-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  const std::string input = "/" + std::string(1 << 20, 'x') + "\x03";
  ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);

  monitor::Model model = monitor::New(DefaultConfig("/nonexistent-orvik-home"), nullptr);
  monitor::JobSummary job;
  job.JobID = "job-x";
  job.Status = "running";
  model.jobs = {job};
  model.jobByID[job.JobID] = 0;
  tui::RecordingRenderer r;
  tui::ProgramOptions o;
  o.headless = true;
  o.renderer = &r;
  o.inputFd = fd;
  o.width = 120;
  o.height = 40;
  o.colorProfile = tui::ColorProfile::Ansi256;
  o.frameInterval = std::chrono::nanoseconds(0);
  auto result = tui::RunProgram(ProgramModel{std::move(model)}, o);
  close(fd);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_TRUE(result->model.quit);
  EXPECT_EQ(result->model.filter.query, std::string(monitor::filterQueryLimit, 'x'));
  EXPECT_EQ(r.views.size(), 1u);
}

}  // namespace
}  // namespace orvik::cli
