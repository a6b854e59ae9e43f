#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cli/cli.h"
#include "cli/notify_runner.h"
#include "cli/program_model.h"
#include "config/config.h"
#include "monitor/model/model.h"
#include "monitor/sources/querier.h"
#include "monitor/view/charts.h"
#include "tui/program.h"

namespace orvik::cli {

namespace {

// Closes the run's reads however the run returns; the program loop has
// given the terminal back by then.
class CloseOnExit {
 public:
  explicit CloseOnExit(std::function<void()> close) : close_(std::move(close)) {}
  ~CloseOnExit() {
    if (close_) close_();
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  std::function<void()> close_;
};

int run(const Config& cfg, std::shared_ptr<monitor::DataAccess> data) {
  monitor::Model model = monitor::New(cfg, std::move(data));
  // Clicks and the wheel map columns to x as the charts are drawn.
  model.plotOf = monitor::chartPlot;
  // Set and not empty: each signal of the bell also runs it.
  if (const char* command = std::getenv("ORVIK_NOTIFY_COMMAND"); command && *command) {
    NotifyRunner::Options opts;
    opts.program = command;
    model.bell.notifyCommand = std::make_shared<NotifyRunner>(std::move(opts));
  }
  ProgramModel program{std::move(model)};
  auto finished = tui::RunProgram(std::move(program));
  if (!finished.ok()) {
    const std::string line = "orvik monitor: " + finished.error().message() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int runMonitor(const std::string& home) {
  const Config cfg = DefaultConfig(home);
  std::shared_ptr<monitor::Querier> q = monitor::NewQuerier(cfg);
  CloseOnExit closer([q] { q->Close(); });
  return run(cfg, q);
}

int runMonitorHomes(const std::vector<monitor::HomeSpec>& homes, const std::string& fallbackHome,
                    const monitor::SshSettings& ssh) {
  monitor::OpenedHomes opened = monitor::OpenHomes(homes, fallbackHome, ssh);
  CloseOnExit closer(opened.Close);
  return run(opened.Settings, opened.Data);
}

}  // namespace orvik::cli
