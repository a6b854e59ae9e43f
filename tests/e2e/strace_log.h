#pragma once
// Reading a system-call trace (`strace -f -y`) and judging it against a
// directory that the traced program must only read.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::e2e {

// One completed system call. Calls that other threads interrupted
// ("<unfinished ...>" ... "<... name resumed>") are joined back together.
struct Syscall {
  int pid = 0;
  std::string name;
  // The top-level arguments as printed, descriptor decorations included:
  // `AT_FDCWD</cwd>`, `7</home/jobs.sqlite>`, `"path"`, `O_RDONLY|O_CLOEXEC`.
  std::vector<std::string> args;
  std::string result;  // what follows " = "
  std::string line;    // the joined line, for messages
};

std::vector<Syscall> ParseStraceLog(std::string_view text);

// The path of an argument: a quoted string (unescaped) or the decoration of
// a descriptor; empty when it has neither (NULL, a bare number).
std::string ArgPath(std::string_view arg);

struct ReadOnlyRules {
  // The directory nothing may be changed in, as given and as resolved.
  std::vector<std::string> roots;
  // The working directory of the traced program, for relative paths that
  // carry no descriptor decoration.
  std::string cwd;
  // Files below a root that SQLite's write-ahead-log protocol opens
  // read-write even on a read-only connection (a reader keeps its read
  // mark in the -shm index): for these, an existing file opened
  // O_RDWR|O_CREAT, a shared writable mapping and a chown to the owner they
  // already have are not changes. Truncation, writes and every other
  // change still are.
  std::set<std::string> walSidecars;
  // Owner of the sidecars, for the chown SQLite makes when run as root.
  unsigned uid = 0;
  unsigned gid = 0;
};

struct ReadOnlyAudit {
  std::size_t calls = 0;      // system calls in the trace
  std::size_t underRoot = 0;  // of those, calls that named a path below a root
  std::set<std::string> namesUnderRoot;
  std::vector<std::string> violations;  // one line per offending call
};

ReadOnlyAudit AuditReadOnly(const std::vector<Syscall>& calls, const ReadOnlyRules& rules);

}  // namespace orvik::e2e
