#include <cstdio>
#include <cstdlib>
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

// Closes the run's Querier however runMonitor returns; the program loop has
// given the terminal back by then.
class CloseOnExit {
 public:
  explicit CloseOnExit(std::shared_ptr<monitor::Querier> q) : q_(std::move(q)) {}
  ~CloseOnExit() {
    if (q_) q_->Close();
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  std::shared_ptr<monitor::Querier> q_;
};

}  // namespace

int runMonitor(const std::string& home) {
  const Config cfg = DefaultConfig(home);
  std::shared_ptr<monitor::Querier> q = monitor::NewQuerier(cfg);
  CloseOnExit closer(q);

  monitor::Model model = monitor::New(cfg, q);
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

}  // namespace orvik::cli
