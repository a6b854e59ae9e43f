// The trace reader that the read-only test relies on: if it misreads a
// line, a write into the state home goes unnoticed. Each case is one traced
// call against the home /h, with /w as the working directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/strace_log.h"

namespace orvik::e2e {
namespace {

// AuditReadOnly normalises these; isOwnerChown compares fchown's ids with 1000, so "1000, 1000"
// passes while "0, 0" fails.
ReadOnlyRules rules() {
  ReadOnlyRules r;
  r.roots = {"/h"};
  r.cwd = "/w";
  r.walSidecars = {"/h/jobs.sqlite-wal", "/h/jobs.sqlite-shm"};
  r.uid = 1000;
  r.gid = 1000;
  return r;
}

// One trace line, its label for SCOPED_TRACE, and whether the audit must report it.
struct Case {
  const char* what;
  const char* line;
  bool violates;
};

TEST(StraceLog, EachCallIsJudgedByWhereItPointsAndWhatItDoes) {
  const std::vector<Case> cases = {
      {"read-only open",
       R"(7 openat(AT_FDCWD</w>, "/h/jobs.sqlite", O_RDONLY|O_CLOEXEC) = 5</h/jobs.sqlite>)",
       false},
      {"read-write open",
       R"(7 openat(AT_FDCWD</w>, "/h/jobs.sqlite", O_RDWR|O_CLOEXEC) = 5</h/jobs.sqlite>)", true},
      {"create outside",
       R"(7 openat(AT_FDCWD</w>, "/tmp/x", O_WRONLY|O_CREAT|O_TRUNC, 0644) = 5</tmp/x>)", false},
      {"relative to a directory descriptor",
       R"(7 openat(3</h/logs>, "j.out", O_WRONLY|O_APPEND) = 5</h/logs/j.out>)", true},
      {"relative to the working directory",
       R"(7 openat(AT_FDCWD</h>, "jobs.sqlite-journal", O_RDWR|O_CREAT, 0644) = 5)", true},
      {"dot-dot out of the home",
       R"(7 openat(3</h/logs>, "../../w/x", O_WRONLY|O_CREAT, 0644) = 5)", false},
      {"dot-dot back into the home", R"(7 openat(3</w>, "../h/x", O_WRONLY|O_CREAT, 0644) = 5)",
       true},
      {"plain open, relative", R"(7 open("../h/events/j.jsonl", O_WRONLY) = 5)", true},
      {"undecorated descriptor", R"(7 openat(9, "x", O_WRONLY) = 5)", true},
      {"comma inside the path", R"(7 openat(AT_FDCWD</w>, "/h/a,b", O_RDWR) = 5)", true},
      {"escaped quote in the path", R"(7 openat(AT_FDCWD</w>, "/h/a\"b", O_RDONLY) = 5)", false},
      {"openat2 flags in a struct",
       R"(7 openat2(AT_FDCWD</w>, "/h/x", {flags=O_RDWR|O_CREAT, mode=0644}, 24) = 5)", true},
      {"creat", R"(7 creat("/h/x", 0644) = 5)", true},
      {"sidecar opened read-write",
       R"(7 openat(AT_FDCWD</w>, "/h/jobs.sqlite-shm", O_RDWR|O_CREAT|O_NOFOLLOW|O_CLOEXEC, 0644) = 8</h/jobs.sqlite-shm>)",
       false},
      {"sidecar truncated",
       R"(7 openat(AT_FDCWD</w>, "/h/jobs.sqlite-wal", O_RDWR|O_CREAT|O_TRUNC, 0644) = 8)", true},
      {"sidecar of another database",
       R"(7 openat(AT_FDCWD</w>, "/h/remote.sqlite-wal", O_RDWR|O_CREAT, 0644) = 8)", true},
      {"unlink", R"(7 unlinkat(AT_FDCWD</h>, "jobs.sqlite-wal", 0) = 0)", true},
      {"failed unlink still tried", R"(7 unlink("/h/x") = -1 ENOENT (No such file or directory))",
       true},
      {"rename into the home",
       R"(7 renameat2(AT_FDCWD</w>, "/tmp/a", 4</h>, "b", RENAME_NOREPLACE) = 0)", true},
      {"mkdir", R"(7 mkdir("/h/new", 0755) = 0)", true},
      {"symlink pointing into the home", R"(7 symlink("/h/jobs.sqlite", "/tmp/l") = 0)", false},
      {"chmod by descriptor", R"(7 fchmod(6</h/jobs.sqlite>, 0600) = 0)", true},
      {"timestamps by descriptor", R"(7 utimensat(6</h/jobs.sqlite>, NULL, NULL, 0) = 0)", true},
      {"write into a home file",
       R"(7 pwrite64(7</h/jobs.sqlite-wal>, "\0\0\0"..., 4096, 0) = 4096)", true},
      {"write to the terminal", R"(7 write(1</dev/pts/3>, "\33[?25l/h/x", 10) = 10)", false},
      {"ftruncate a sidecar", R"(7 ftruncate(8</h/jobs.sqlite-shm>, 0) = 0)", true},
      {"shared writable map of the index",
       R"(7 mmap(NULL, 32768, PROT_READ|PROT_WRITE, MAP_SHARED, 8</h/jobs.sqlite-shm>, 0) = 0x7f00)",
       false},
      {"shared writable map of the database",
       R"(7 mmap(NULL, 4096, PROT_READ|PROT_WRITE, MAP_SHARED, 6</h/jobs.sqlite>, 0) = 0x7f00)",
       true},
      {"private writable map",
       R"(7 mmap(NULL, 4096, PROT_READ|PROT_WRITE, MAP_PRIVATE, 6</h/jobs.sqlite>, 0) = 0x7f00)",
       false},
      {"chown of a sidecar to its owner", R"(7 fchown(8</h/jobs.sqlite-shm>, 1000, 1000) = 0)",
       false},
      {"chown of a sidecar to someone else", R"(7 fchown(8</h/jobs.sqlite-shm>, 0, 0) = 0)", true},
      {"chdir", R"(7 chdir("/") = 0)", true},
  };
  // Each line is parsed and audited alone, so no pending head or violation carries over from one
  // case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto calls = ParseStraceLog(c.line);
    // Each line must give exactly one call; if a line were misread into none, the verdict below
    // would not be checked at all.
    ASSERT_EQ(calls.size(), 1u) << c.line;
    const auto audit = AuditReadOnly(calls, rules());
    // check adds at most one violation per call, so the expected count is 0 or 1.
    EXPECT_EQ(audit.violations.size(), c.violates ? 1u : 0u) << c.line;
  }
}

// Threads interrupt each other's lines; the halves belong together by pid,
// and notices of signals and exits are no calls.
TEST(StraceLog, InterruptedCallsAreJoinedByPid) {
  // Pids 10 and 11 both leave an openat unfinished before either resumes; the SIGWINCH and exit
  // lines of pid 12 have no call name and are dropped.
  const std::string log =
      "10 openat(AT_FDCWD</w>, \"/h/logs/j.err\", O_WRONLY|O_CREAT <unfinished ...>\n"
      "11 openat(AT_FDCWD</w>, \"/h/jobs.sqlite\", O_RDONLY <unfinished ...>\n"
      "10 <... openat resumed>, 0644) = 9</h/logs/j.err>\n"
      "12 --- SIGWINCH {si_signo=SIGWINCH, si_code=SI_KERNEL} ---\n"
      "11 <... openat resumed>) = 6</h/jobs.sqlite>\n"
      "11 read(6</h/jobs.sqlite>, \"SQLite format 3\\0\"..., 100) = 100\n"
      "12 +++ exited with 0 +++\n";
  const auto calls = ParseStraceLog(log);
  // The two joined openats and the read; the signal and exit lines add nothing.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].pid, 10);
  // Head `AT_FDCWD</w>, "/h/logs/j.err", O_WRONLY|O_CREAT` plus tail `, 0644)` gives four
  // arguments, the last one from the resumed half.
  ASSERT_EQ(calls[0].args.size(), 4u);
  EXPECT_EQ(ArgPath(calls[0].args[1]), "/h/logs/j.err");
  EXPECT_EQ(calls[0].args[3], "0644");
  // Pid 11's call resumes with only `)`, so it keeps the three arguments of its head.
  EXPECT_EQ(calls[1].args.size(), 3u);
  const auto audit = AuditReadOnly(calls, rules());
  EXPECT_EQ(audit.calls, 3u);
  // All three name /h: the openats by absolute path, the read by its decorated descriptor
  // 6</h/jobs.sqlite>.
  EXPECT_EQ(audit.underRoot, 3u);
  EXPECT_EQ(audit.namesUnderRoot, (std::set<std::string>{"openat", "read"}));
  // Only pid 10's open writes (O_WRONLY|O_CREAT on a file that is no sidecar); pid 11 opens
  // O_RDONLY, and read is in neither table.
  ASSERT_EQ(audit.violations.size(), 1u);
  EXPECT_NE(audit.violations[0].find("j.err"), std::string::npos) << audit.violations[0];
}

}  // namespace
}  // namespace orvik::e2e
