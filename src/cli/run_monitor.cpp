#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cli/cli.h"
#include "cli/file_settings_store.h"
#include "cli/notify_runner.h"
#include "cli/program_model.h"
#include "config/config.h"
#include "monitor/model/model.h"
#include "monitor/model/preferences.h"
#include "monitor/sources/querier.h"
#include "monitor/view/charts.h"
#include "settings/settings_file.h"
#include "settings/settings_path.h"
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

// The preferences of the settings file, each problem with it told on
// standard error before the screen starts; the file's path, when there is
// one, is where "S" saves.
Preferences loadPreferences(std::string* path) {
  auto where = settings::SettingsPath();
  if (!where.ok()) return Preferences{};
  *path = *where;
  settings::LoadedSettings loaded = settings::LoadSettings(*where);
  for (const std::string& problem : loaded.problems) {
    const std::string line = "orvik: " + problem + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
  return loaded.prefs;
}

int run(const Config& cfg, std::shared_ptr<monitor::DataAccess> data) {
  std::string settingsPath;
  const Preferences prefs = loadPreferences(&settingsPath);

  monitor::Model model = monitor::New(cfg, std::move(data));
  monitor::applyPreferences(model, prefs);
  if (!settingsPath.empty()) {
    model.choices.store = std::make_shared<FileSettingsStore>(settingsPath, cfg.Home);
  }
  // Clicks and the wheel map columns to x as the charts are drawn.
  model.plotOf = monitor::chartPlot;
  // Set and not empty: each signal of the bell also runs it; else the
  // settings file's.
  std::string command = prefs.notifyCommand;
  if (const char* env = std::getenv("ORVIK_NOTIFY_COMMAND"); env && *env) command = env;
  if (!command.empty()) {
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
