// The notification command: its arguments arrive as plain data whatever a
// job name holds, at most four run at once, and each is killed at its time
// limit, on an injected clock.

#include "cli/notify_runner.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvik::cli {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Owns a fresh directory under the system temp directory, which is removed with its contents when
// the object is destroyed. Copying is deleted, so no two objects remove the same directory.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orvik-notify-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, which is why the string's own buffer is
    // passed. No test can run without the directory, so a failure aborts.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~Scratch() { fs::remove_all(dir_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // An executable script in the directory.
  std::string Script(const std::string& name, const std::string& body) const {
    const fs::path p = dir_ / name;
    // The temporary ofstream is flushed and closed at the end of this statement, before chmod
    // makes the file executable.
    std::ofstream(p) << "#!/bin/sh\n" << body;
    chmod(p.c_str(), 0755);
    return p.string();
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// Splits the file's bytes on sep. It reads in binary so no byte is changed. A trailing piece
// without a closing separator is dropped: "a\x1eb\x1e" gives {"a","b"}, but "a\x1eb" gives {"a"}.
// A missing file gives an empty vector.
std::vector<std::string> fieldsOf(const fs::path& p, char sep) {
  std::ifstream in(p, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::string field;
  for (const char c : text) {
    if (c == sep) {
      out.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  return out;
}

// A clock that moves only when told to.
struct FakeClock {
  // at starts at the clock's epoch. fn's lambda captures this, so the FakeClock must outlive the
  // runner that calls it.
  NotifyRunner::Clock::time_point at{};
  std::function<NotifyRunner::Clock::time_point()> fn() {
    return [this] { return at; };
  }
};

TEST(NotifyRunner, HostileNamesArriveAsOnePlainArgument) {
  Scratch s;
  // Each argument and each variable ends in the record separator 0x1e.
  const std::string program = s.Script("record", R"(out="$(dirname "$0")/args"
printf '%s\036' "$@" "$ORVIK_CHANGE" "$ORVIK_JOB_ID" "$ORVIK_JOB_NAME" "$ORVIK_EXIT_CODE" > "$out.tmp"
mv "$out.tmp" "$out"
)");
  // If any part of the name were run by a shell, this file would exist.
  const std::string pwned = s.Path("pwned").string();
  const std::string name = "; rm -rf ~ ; touch " + pwned +
                           " 'single' \"double\"\nline two $(touch " + pwned + ") `touch " + pwned +
                           "` $HOME *";
  NotifyRunner::Options opts;
  opts.program = program;
  opts.supervise = false;
  NotifyRunner r(opts);
  // A command that starts gives false; true marks a warning, as in
  // ACommandThatCannotStartIsOneWarning.
  EXPECT_FALSE(r.Run({"failed", "job-1", name, "137"}));
  r.WaitAll();

  // The script wrote to args.tmp and renamed it to args, so the file read here is whole. It holds
  // the four arguments, then ORVIK_CHANGE, ORVIK_JOB_ID, ORVIK_JOB_NAME and ORVIK_EXIT_CODE,
  // carrying the same values.
  const std::vector<std::string> want = {"failed", "job-1", name, "137",
                                         "failed", "job-1", name, "137"};
  EXPECT_EQ(fieldsOf(s.Path("args"), '\x1e'), want);
  EXPECT_FALSE(fs::exists(pwned)) << "a part of the name ran as a command";

  // No exit code: an empty argument, still in its place.
  EXPECT_FALSE(r.Run({"stalled", "job-2", "x", ""}));
  r.WaitAll();
  EXPECT_EQ(fieldsOf(s.Path("args"), '\x1e'),
            (std::vector<std::string>{"stalled", "job-2", "x", "", "stalled", "job-2", "x", ""}));
}

TEST(NotifyRunner, FourAtOnceEachKilledAtItsTimeLimit) {
  Scratch s;
  NotifyRunner::Options opts;
  opts.program = s.Script("slow", "exec sleep 600\n");
  opts.supervise = false;
  FakeClock clock;
  opts.now = clock.fn();
  NotifyRunner r(opts);

  // Six runs: four start and two queue.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(r.Run({"failed", std::to_string(i), "n", "1"}));
  const std::vector<pid_t> first = r.Running();
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(r.Waiting(), 2u);

  // Nine seconds after they started, the first four are still running.
  clock.at += 9s;
  r.Reap();
  EXPECT_EQ(r.Running(), first) << "within the limit nothing is killed";

  // At exactly 10 s they are killed. kill(pid, 0) returning -1 shows that no process with that pid
  // is left.
  clock.at += 1s;
  r.Reap();
  for (const pid_t pid : first) EXPECT_EQ(kill(pid, 0), -1) << pid << " still there";
  const std::vector<pid_t> second = r.Running();
  EXPECT_EQ(second.size(), 2u) << "the waiting two take their places";
  EXPECT_EQ(r.Waiting(), 0u);

  // The two that started late get their own 10 s, counted from their start.
  clock.at += 10s;
  r.Reap();
  EXPECT_TRUE(r.Running().empty());
  for (const pid_t pid : second) EXPECT_EQ(kill(pid, 0), -1) << pid << " still there";
}

TEST(NotifyRunner, ACommandThatCannotStartIsOneWarning) {
  Scratch s;
  // The list is built before the first pass, so the script already exists. The chmod then clears
  // its execute bits for the third case, a file that cannot be run.
  for (const std::string& program :
       {s.Path("missing").string(), std::string("orvik-no-such-notifier"),
        s.Script("not-executable", "exit 0\n")}) {
    chmod(s.Path("not-executable").c_str(), 0644);
    NotifyRunner::Options opts;
    opts.program = program;
    opts.supervise = false;
    NotifyRunner r(opts);
    // The first failure warns and the second does not: one warning per runner.
    EXPECT_TRUE(r.Run({"failed", "a", "n", "1"})) << program;
    EXPECT_FALSE(r.Run({"failed", "b", "n", "1"})) << program << ": told once";
    EXPECT_TRUE(r.Running().empty());
  }
}

// Here supervise keeps its default. Leaving the block destroys the runner, and the command still
// sleeping must be gone by then.
TEST(NotifyRunner, CommandsStillRunningEndWithTheRunner) {
  Scratch s;
  NotifyRunner::Options opts;
  opts.program = s.Script("slow", "exec sleep 600\n");
  std::vector<pid_t> pids;
  {
    NotifyRunner r(opts);  // with its supervisor thread, as the monitor runs it
    r.Run({"stalled", "a", "n", ""});
    pids = r.Running();
  }
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_EQ(kill(pids[0], 0), -1);
}

}  // namespace
}  // namespace orvik::cli
