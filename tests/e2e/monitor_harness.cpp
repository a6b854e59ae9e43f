/*
 * Starts the monitor and the demo job service for end-to-end tests, and reads the state home's
 * SQLite databases and files to work out what the screen ought to show. monitorCommand builds one
 * shell line for a TmuxSession to run. After the monitor exits, that line prints kExitMarker with
 * its exit status and the terminal settings, then sleeps so the pane and its last screen stay
 * readable. Each database helper goes through withDB, which opens the file read-only and turns any
 * exception into a non-fatal test failure. In that case the caller gets a default-constructed
 * result: zero, an empty vector or nullopt.
 */
#include "e2e/monitor_harness.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/os_probe.h"
#include "support/process.h"

namespace orvik::e2e {

namespace fs = std::filesystem;

namespace {

// The result type is whatever fn returns, and the catch path needs it to be default-constructible.
template <class F>
auto withDB(const std::string& path, F&& fn) -> decltype(fn(std::declval<SQLite::Database&>())) {
  using R = decltype(fn(std::declval<SQLite::Database&>()));
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    // Waits up to 5000 ms for a writer, such as the running demo service, to release its lock
    // instead of failing at once as busy.
    db.setBusyTimeout(5000);
    return fn(db);
  } catch (const std::exception& e) {
    // A non-fatal failure: the test goes on with the default value returned below.
    ADD_FAILURE() << "reading " << path << ": " << e.what();
    return R{};
  }
}

}  // namespace

namespace {

std::string monitorCommand(const std::string& home, const MonitorLaunch& launch,
                           const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  std::string command;
  // "|| exit 1" ends the line if the directory cannot be entered, so the monitor never starts in
  // the wrong place.
  if (!launch.workDir.empty()) command += "cd " + ShellQuote(launch.workDir) + " || exit 1; ";
  command += "ORVIK_HOME=" + ShellQuote(home) + " TERM=xterm-256color ";
  // The shell takes NAME=value as an assignment only with the name bare.
  for (const auto& e : launch.env) {
    // Each entry is NAME=value, split at the first '='; only the value is quoted, since a quoted
    // name would not be read as an assignment.
    const auto eq = e.find('=');
    command += e.substr(0, eq) + "=" + ShellQuote(e.substr(eq + 1)) + " ";
  }
  // These assignments follow launch.env's, so a name given in both ends up with this later value.
  for (const auto& [name, value] : env) command += name + "=" + ShellQuote(value) + " ";
  // Wrapper words come before the program, so the wrapper runs the monitor as its argument.
  for (const auto& w : launch.wrapper) command += ShellQuote(w) + " ";
  command += ShellQuote(orvik::testing::BuiltProgram("orvik")) + " monitor";
  for (const std::string& a : args) command += " " + ShellQuote(a);
  // The redirection applies to the monitor command only, not to the echo and stty after it.
  if (!launch.stderrPath.empty()) command += " 2>" + ShellQuote(launch.stderrPath);
  // $? is the status of the command just before, so the tests can wait for, say, kExitMarker
  // followed by 0. The final sleep replaces the shell and keeps the pane open.
  return command + "; echo " + kExitMarker + "$?; stty -a; exec sleep 3600";
}

}  // namespace

std::unique_ptr<TmuxSession> StartMonitor(const std::string& home, int cols, int rows,
                                          const MonitorLaunch& launch) {
  return TmuxSession::Start(monitorCommand(home, launch, {}, {}), cols, rows);
}

std::unique_ptr<TmuxSession> StartMonitorWith(
    const std::string& home, int cols, int rows, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env) {
  return TmuxSession::Start(monitorCommand(home, MonitorLaunch{}, args, env), cols, rows);
}

std::optional<int> MonitorPid(TmuxSession& tm) {
  // pane_pid is the shell's pid; atoi yields 0 for text that is not a number, and then no search
  // is made.
  const int pane = std::atoi(tm.Format("#{pane_pid}").c_str());
  // The monitor runs below the shell, and possibly below a wrapper, so its pid is looked up among
  // the shell's descendants by name.
  auto pid = pane > 0 ? WaitForDescendant(pane, "orvik", kWaitTimeout) : std::nullopt;
  if (!pid) ADD_FAILURE() << "no orvik process below the window's shell (pid " << pane << ")";
  return pid;
}

::testing::AssertionResult WriteDemoSnapshot(const std::string& home) {
  // With --once the service writes one snapshot and exits, so a nonzero code means the snapshot
  // failed.
  auto r = orvik::testing::RunProcess(
      {orvik::testing::BuiltProgram("orvik-demo-service"), "--home", home, "--once"}, {});
  if (r.exitCode != 0) {
    return ::testing::AssertionFailure()
           << "orvik-demo-service --once exited " << r.exitCode << ": " << r.err;
  }
  return ::testing::AssertionSuccess();
}

std::unique_ptr<BackgroundProcess> StartDemoService(const std::string& home, double rate,
                                                    const std::string& logPath) {
  auto p = BackgroundProcess::Start({orvik::testing::BuiltProgram("orvik-demo-service"), "--home",
                                     home, "--rate", std::to_string(rate)},
                                    logPath);
  if (!p) {
    ADD_FAILURE() << "cannot start orvik-demo-service";
    return nullptr;
  }
  // The remote database is the snapshot's last file and appears whole.
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  // Polls until the remote database exists, which marks the snapshot as complete. It gives up
  // early if the service has died or the deadline has passed.
  while (!fs::exists(home + "/remote.sqlite")) {
    if (!p->Running() || std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "the demo service did not write its snapshot: " << p->Log();
      return nullptr;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return p;
}

std::vector<ListedJob> ExpectedJobList(const std::string& home) {
  auto jobs = withDB(home + "/jobs.sqlite", [](SQLite::Database& db) {
    std::vector<ListedJob> out;
    // Same order as the monitor's list: running and orphaned jobs first, then the newest update,
    // then the newest creation.
    SQLite::Statement st(db,
                         "SELECT job_id, name, status FROM jobs ORDER BY CASE WHEN status IN "
                         "('running','orphaned') THEN 0 ELSE 1 END, updated_at DESC, "
                         "created_at DESC");
    while (st.executeStep()) {
      out.push_back({st.getColumn(0).getString(), st.getColumn(1).getString(),
                     st.getColumn(2).getString(), false});
    }
    return out;
  });
  // Without a remote database the list holds local jobs only.
  if (!fs::exists(home + "/remote.sqlite")) return jobs;
  auto shadows = withDB(home + "/remote.sqlite", [](SQLite::Database& db) {
    std::vector<ListedJob> out;
    // Only live shadows count: not suppressed, not superseded, and of the remote's current epoch.
    // They are ordered oldest first.
    SQLite::Statement st(db,
                         "SELECT s.remote_job_id, json_extract(s.payload_json, '$.name'), "
                         "s.status FROM remote_shadows s JOIN remotes r ON r.remote_id = "
                         "s.remote_id WHERE s.suppressed_at IS NULL AND s.superseded_at IS NULL "
                         "AND s.state_epoch = r.state_epoch ORDER BY s.created_at");
    while (st.executeStep()) {
      std::string status = st.getColumn(2).getString();
      // A shadow with an empty status is listed as submitting.
      out.push_back({st.getColumn(0).getString(), st.getColumn(1).getString(),
                     status.empty() ? "submitting" : status, true});
    }
    return out;
  });
  // Shadows come after every local job.
  jobs.insert(jobs.end(), shadows.begin(), shadows.end());
  return jobs;
}

std::int64_t EventCount(const std::string& home) {
  return withDB(home + "/jobs.sqlite", [](SQLite::Database& db) {
    return db.execAndGet("SELECT count(*) FROM events").getInt64();
  });
}

std::optional<double> LatestValue(const std::string& home, const std::string& jobID,
                                  const std::string& type, const std::string& key) {
  return withDB(home + "/jobs.sqlite", [&](SQLite::Database& db) -> std::optional<double> {
    // The JSON path is bound twice, once to select the value and once to skip events without it;
    // the newest event by seq wins.
    SQLite::Statement st(db,
                         "SELECT json_extract(data_json, ?) FROM events WHERE job_id = ? AND "
                         "type = ? AND json_extract(data_json, ?) IS NOT NULL "
                         "ORDER BY seq DESC LIMIT 1");
    const std::string path = "$." + key;
    st.bind(1, path);
    st.bind(2, jobID);
    st.bind(3, type);
    st.bind(4, path);
    if (!st.executeStep()) return std::nullopt;
    return st.getColumn(0).getDouble();
  });
}

std::optional<std::pair<double, double>> StepRange(const std::string& home,
                                                   const std::string& jobID,
                                                   const std::string& key) {
  using Range = std::optional<std::pair<double, double>>;
  return withDB(home + "/jobs.sqlite", [&](SQLite::Database& db) -> Range {
    SQLite::Statement st(db,
                         "SELECT min(json_extract(data_json, '$._step')), "
                         "max(json_extract(data_json, '$._step')) FROM events WHERE job_id = ? "
                         "AND type = 'metric' AND json_extract(data_json, ?) IS NOT NULL");
    st.bind(1, jobID);
    st.bind(2, "$." + key);
    // min over no matching rows still returns one row holding NULL, hence the isNull check.
    if (!st.executeStep() || st.getColumn(0).isNull()) return std::nullopt;
    return std::make_pair(st.getColumn(0).getDouble(), st.getColumn(1).getDouble());
  });
}

std::int64_t LastSeq(const std::string& home, const std::string& jobID) {
  return withDB(home + "/jobs.sqlite", [&](SQLite::Database& db) -> std::int64_t {
    SQLite::Statement st(db, "SELECT max(seq) FROM events WHERE job_id = ?");
    st.bind(1, jobID);
    // A job without events gives max(seq) NULL, which reads as 0.
    if (!st.executeStep()) return 0;
    return st.getColumn(0).getInt64();
  });
}

std::vector<std::string> MirrorJobIDs(const std::string& home) {
  std::vector<std::string> ids;
  for (const auto& entry : fs::directory_iterator(home + "/events")) {
    const std::string name = entry.path().filename().string();
    // 6 is the length of ".jsonl"; the size check leaves out a file with no name before the
    // suffix.
    if (entry.is_regular_file() && name.size() > 6 && name.ends_with(".jsonl")) {
      ids.push_back(name.substr(0, name.size() - 6));
    }
  }
  // Sorted so the order does not depend on the order of directory iteration.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string LastLine(const std::string& home, const std::string& relative) {
  std::ifstream in(home + "/" + relative);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    // Blank lines are skipped, so a trailing newline does not hide the last text. A missing file
    // gives an empty string.
    if (!line.empty()) last = line;
  }
  return last;
}

std::string FileFrom(const std::string& path, std::size_t offset) {
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An offset at or past the end gives an empty string, for example when nothing has been appended
  // since an earlier FileSize.
  return offset < all.size() ? all.substr(offset) : std::string();
}

std::size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Opened at the end, so tellg is the size; a file that cannot be opened counts as 0.
  return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

}  // namespace orvik::e2e
