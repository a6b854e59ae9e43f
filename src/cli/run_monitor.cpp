#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The settings file as read; its path, when there is one, is where "S"
// saves.
struct SettingsRead {
  settings::LoadedSettings loaded;
  std::string path;
};

SettingsRead readSettings() {
  SettingsRead out;
  auto where = settings::SettingsPath();
  if (!where.ok()) return out;
  out.path = *where;
  out.loaded = settings::LoadSettings(*where);
  return out;
}

void tell(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Each problem with the settings file is told on standard error before the
// screen starts.
int run(const Config& cfg, std::shared_ptr<monitor::DataAccess> data, const SettingsRead& read) {
  for (const std::string& problem : read.loaded.problems) tell("orvik: " + problem + "\n");
  const std::string& settingsPath = read.path;
  const Preferences& prefs = read.loaded.prefs;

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
    tell("orvik monitor: " + finished.error().message() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

int runMonitor(std::vector<monitor::HomeSpec> homes, const monitor::SshSettings& ssh) {
  const SettingsRead read = readSettings();
  // The command line's homes win; the file's stand in when it names none.
  if (homes.empty()) {
    const Result<std::string> cwd = Environment::Process().cwd();
    for (const std::string& h : read.loaded.prefs.homes) {
      // Checked when the file was read, so only where a relative one leads
      // is left to settle.
      if (auto spec = monitor::ParseHomeSpec(h, cwd.ok() ? *cwd : "/")) {
        homes.push_back(std::move(*spec));
      }
    }
  }
  const Result<std::string> home = CanonicalHome();
  if (homes.empty()) {
    if (!home.ok()) {
      tell(home.error().message() + "\n");
      return 1;
    }
    const Config cfg = DefaultConfig(*home);
    std::shared_ptr<monitor::Querier> q = monitor::NewQuerier(cfg);
    CloseOnExit closer([q] { q->Close(); });
    return run(cfg, q, read);
  }
  monitor::OpenedHomes opened = monitor::OpenHomes(homes, home.ok() ? *home : "", ssh);
  CloseOnExit closer(opened.Close);
  return run(opened.Settings, opened.Data, read);
}

}  // namespace orvik::cli
