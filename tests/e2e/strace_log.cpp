/*
 * Parses `strace -f -y` output into Syscall records and checks them against read-only rules.
 * ParseStraceLog cuts the text into lines by their leading pid, joins each "<unfinished ...>" head
 * to its "<... resumed>" tail, and passes every line to parseCall, which splits the top-level
 * arguments while skipping quoted strings and descriptor decorations. AuditReadOnly normalises the
 * rules once, then sends each call through an Auditor. The Auditor counts calls that name a path
 * below a root, then sorts out writes by call family: open flags, a table of (directory, path)
 * argument indexes for calls that change names, a table of descriptor indexes, and shared writable
 * mmaps. ArgPath and resolve turn printed arguments into absolute paths that below compares with
 * the roots.
 */
#include "e2e/strace_log.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace orvik::e2e {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A descriptor decoration follows the descriptor's number or AT_FDCWD.
bool opensDecoration(std::string_view text, std::size_t i) {
  // A `<` after a space, as in `<unfinished ...>`, opens no decoration; only one after a digit or
  // the final D of AT_FDCWD does.
  return i > 0 && (std::isdigit(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == 'D');
}

// Splits "name(a, b, ...) = result" into its parts; false when the text is
// no system call (a signal, an exit notice).
bool parseCall(std::string_view text, Syscall& out) {
  std::size_t i = 0;
  while (i < text.size() && isNameChar(text[i])) ++i;
  // The name must be non-empty and directly followed by '(', so signal lines ("--- SIGWINCH") and
  // exit lines ("+++ exited") fail here.
  if (i == 0 || i >= text.size() || text[i] != '(') return false;
  out.name = std::string(text.substr(0, i));
  // start marks where the current argument begins.
  std::size_t start = ++i;
  // Counts brackets nested inside an argument, so the comma in `{flags=O_RDWR|O_CREAT, mode=0644}`
  // does not split it.
  int depth = 0;
  bool closed = false;
  // Quoted strings and decorations are skipped whole, because a path inside them may hold commas,
  // brackets or parentheses.
  for (; i < text.size() && !closed; ++i) {
    const char c = text[i];
    if (c == '"') {
      // Steps over the char after each backslash, so `"/h/a\"b"` stays one argument; the loop
      // stops on the closing quote, which the outer ++i then passes.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '<' && opensDecoration(text, i)) {
      while (i < text.size() && text[i] != '>') ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' && depth == 0) {
      // The first ')' at depth zero ends the list; i ends one past it, where the result search
      // starts.
      closed = true;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    }
    if ((c == ',' && depth == 0) || closed) {
      auto arg = trim(text.substr(start, i - start));
      // An empty text is kept unless it would be the only argument, so `f()` gets no arguments
      // while `f(a, )` gets "a" and "".
      if (!arg.empty() || !out.args.empty() || c == ',') out.args.emplace_back(arg);
      start = i + 1;
    }
  }
  // A line that ends before its closing ')' is not taken as a call.
  if (!closed) return false;
  const auto eq = text.find("= ", i);
  // Everything after the first "= " past the ')', e.g. "-1 ENOENT (No such file or directory)" or
  // "5</h/jobs.sqlite>".
  out.result = eq == std::string_view::npos ? "" : std::string(trim(text.substr(eq + 2)));
  return true;
}

bool has(std::string_view flags, std::string_view flag) {
  return flags.find(flag) != std::string_view::npos;
}

}  // namespace

std::vector<Syscall> ParseStraceLog(std::string_view text) {
  std::vector<Syscall> calls;
  std::map<int, std::string> pending;  // per pid: the start of an interrupted call
  constexpr std::string_view kUnfinished = "<unfinished ...>";
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // When there is no newline, the whole rest is the last line and the loop then ends.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    std::size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    // Lines without a leading pid are skipped.
    if (i == 0) continue;
    const int pid = std::stoi(std::string(line.substr(0, i)));
    std::string_view rest = trim(line.substr(i));
    // Declared outside the branch because rest may point into it until call.line is built below.
    std::string joined;
    if (rest.starts_with("<... ")) {
      const auto resumed = rest.find(" resumed>");
      auto it = pending.find(pid);
      // A resumed tail with no stored head for its pid is dropped.
      if (resumed == std::string_view::npos || it == pending.end()) continue;
      // 9 is the length of " resumed>": the head "openat(..., O_WRONLY|O_CREAT" plus the tail ",
      // 0644) = 9<...>" makes one line.
      joined = it->second + std::string(rest.substr(resumed + 9));
      pending.erase(it);
      rest = joined;
    } else if (rest.ends_with(kUnfinished)) {
      // A later unfinished head of the same pid replaces an earlier one.
      pending[pid] = std::string(trim(rest.substr(0, rest.size() - kUnfinished.size())));
      continue;
    }
    Syscall call;
    call.pid = pid;
    if (!parseCall(rest, call)) continue;
    call.line = std::to_string(pid) + " " + std::string(rest);
    calls.push_back(std::move(call));
  }
  return calls;
}

std::string ArgPath(std::string_view arg) {
  if (arg.starts_with('"')) {
    std::string out;
    // Stops at the first unescaped quote, so the "..." that strace appends to a cut string is
    // dropped.
    for (std::size_t i = 1; i < arg.size() && arg[i] != '"'; ++i) {
      // A backslash that is the last char is kept as it is.
      if (arg[i] != '\\' || i + 1 >= arg.size()) {
        out.push_back(arg[i]);
        continue;
      }
      const char e = arg[++i];
      // \x is decoded only when two hex digits and one more char follow it.
      if (e == 'x' && i + 2 < arg.size()) {
        out.push_back(static_cast<char>(std::stoi(std::string(arg.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else if (e >= '0' && e <= '7') {
        // Takes up to three octal digits, so each `\0` in "\0\0\0" gives one zero byte.
        std::size_t n = 1;
        while (n < 3 && i + n < arg.size() && arg[i + n] >= '0' && arg[i + n] <= '7') ++n;
        out.push_back(static_cast<char>(std::stoi(std::string(arg.substr(i, n)), nullptr, 8)));
        i += n - 1;
      } else {
        // Other escapes give the char itself: `\"` gives `"` and `\\` gives a backslash.
        out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
      }
    }
    return out;
  }
  // Unquoted: "7</h/jobs.sqlite>" gives "/h/jobs.sqlite", while "NULL", "9" or flag text give "".
  const auto open = arg.find('<');
  if (open == std::string_view::npos || !opensDecoration(arg, open) || !arg.ends_with('>')) {
    return "";
  }
  // The length drops both the '<' and the closing '>'.
  return std::string(arg.substr(open + 1, arg.size() - open - 2));
}

namespace {

// Where the calls that change a name in a directory point: pairs of the
// directory argument (-1: the working directory) and the path argument.
using Target = std::pair<int, int>;
// symlink lists only its second argument, the link it creates; the target text is never resolved.
// The result is never read, so a failed call counts as much as one that succeeded.
const std::map<std::string, std::vector<Target>, std::less<>>& pathChanges() {
  static const std::map<std::string, std::vector<Target>, std::less<>> table = {
      {"creat", {{-1, 0}}},           {"rename", {{-1, 0}, {-1, 1}}},
      {"renameat", {{0, 1}, {2, 3}}}, {"renameat2", {{0, 1}, {2, 3}}},
      {"unlink", {{-1, 0}}},          {"unlinkat", {{0, 1}}},
      {"mkdir", {{-1, 0}}},           {"mkdirat", {{0, 1}}},
      {"rmdir", {{-1, 0}}},           {"link", {{-1, 0}, {-1, 1}}},
      {"linkat", {{0, 1}, {2, 3}}},   {"symlink", {{-1, 1}}},
      {"symlinkat", {{1, 2}}},        {"truncate", {{-1, 0}}},
      {"chmod", {{-1, 0}}},           {"fchmodat", {{0, 1}}},
      {"chown", {{-1, 0}}},           {"lchown", {{-1, 0}}},
      {"fchownat", {{0, 1}}},         {"utime", {{-1, 0}}},
      {"utimes", {{-1, 0}}},          {"utimensat", {{0, 1}}},
      {"futimesat", {{0, 1}}},        {"mknod", {{-1, 0}}},
      {"mknodat", {{0, 1}}},          {"setxattr", {{-1, 0}}},
      {"lsetxattr", {{-1, 0}}},       {"removexattr", {{-1, 0}}},
      {"lremovexattr", {{-1, 0}}},
  };
  return table;
}

// Calls that change the file behind a descriptor, by the descriptor's
// argument index.
const std::map<std::string, int, std::less<>>& descriptorChanges() {
  // For splice and copy_file_range, index 2 is the output descriptor; the input descriptor is not
  // judged.
  static const std::map<std::string, int, std::less<>> table = {
      {"write", 0},        {"pwrite64", 0},  {"writev", 0}, {"pwritev", 0},        {"pwritev2", 0},
      {"ftruncate", 0},    {"fallocate", 0}, {"fchmod", 0}, {"fchown", 0},         {"fsetxattr", 0},
      {"fremovexattr", 0}, {"sendfile", 0},  {"splice", 2}, {"copy_file_range", 2}};
  return table;
}

std::string normal(const std::string& p) {
  std::string s = fs::path(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Keeps a reference to the rules, which must outlive it.
class Auditor {
 public:
  explicit Auditor(const ReadOnlyRules& rules) : rules_(rules) {}

  void check(const Syscall& c, ReadOnlyAudit& audit) {
    // The count runs for every call, before any judging and whether or not the call violates.
    if (namesPathBelow(c)) {
      ++audit.underRoot;
      audit.namesUnderRoot.insert(c.name);
    }
    // Every branch fails at most once and then returns, so a call adds at most one violation.
    auto fail = [&](const std::string& why) { audit.violations.push_back(why + ": " + c.line); };
    if (c.name == "chdir" || c.name == "fchdir") {
      // Fails whatever the target or result, because resolve places relative paths against one
      // fixed cwd.
      fail("changes its working directory, so relative paths can no longer be placed");
    } else if (c.name == "open" || c.name == "openat" || c.name == "openat2") {
      const bool at = c.name != "open";
      // open takes (path, flags); openat and openat2 take (dir, path, flags).
      const std::size_t need = at ? 3 : 2;
      if (c.args.size() < need) return fail("unreadable call");
      auto p = resolve(at ? c.args[0] : "", c.args[at ? 1 : 0]);
      const std::string& flags = c.args[at ? 2 : 1];
      // Substring tests, so the struct text of openat2, "{flags=O_RDWR|O_CREAT, ...}", matches as
      // well.
      const bool writes = has(flags, "O_WRONLY") || has(flags, "O_RDWR") || has(flags, "O_CREAT") ||
                          has(flags, "O_TRUNC") || has(flags, "O_APPEND") ||
                          has(flags, "O_TMPFILE");
      // An open that only reads passes even when its path cannot be placed.
      if (!writes) return;
      if (!p) return fail("opens for writing where it cannot be placed");
      if (!below(*p)) return;
      // "/h/remote.sqlite-wal" is not in the set, so opening it read-write still fails.
      const bool sidecarOpen = rules_.walSidecars.count(*p) && !has(flags, "O_TRUNC") &&
                               !has(flags, "O_APPEND") && !has(flags, "O_TMPFILE");
      if (!sidecarOpen) fail("opens for writing");
    } else if (auto it = pathChanges().find(c.name); it != pathChanges().end()) {
      for (const auto& [dir, path] : it->second) {
        // Every index in the pair must exist among the arguments.
        if (static_cast<std::size_t>(std::max(dir, path)) >= c.args.size()) {
          return fail("unreadable call");
        }
        auto p = resolve(dir < 0 ? "" : c.args[static_cast<std::size_t>(dir)],
                         c.args[static_cast<std::size_t>(path)]);
        if (!p) return fail("changes a name where it cannot be placed");
        // E.g. renameat2's second pair, 4</h> and "b", resolves to "/h/b" and fails.
        if (below(*p)) return fail("changes a name");
      }
    } else if (auto d = descriptorChanges().find(c.name); d != descriptorChanges().end()) {
      if (static_cast<std::size_t>(d->second) >= c.args.size()) return fail("unreadable call");
      const std::string p = ArgPath(c.args[static_cast<std::size_t>(d->second)]);
      // A descriptor without a decoration, or with one outside the roots, records nothing.
      if (p.empty() || !below(normal(p))) return;
      if (c.name == "fchown" && isOwnerChown(normal(p), c.args)) return;
      fail("changes a file");
    } else if (c.name == "mmap" && c.args.size() >= 5) {
      const std::string p = ArgPath(c.args[4]);
      if (p.empty() || !below(normal(p))) return;
      // mmap(addr, len, prot, flags, fd, off): private or read-only maps pass.
      if (!has(c.args[2], "PROT_WRITE") || !has(c.args[3], "MAP_SHARED")) return;
      if (!rules_.walSidecars.count(normal(p))) fail("maps a file writable");
    }
  }

 private:
  // For the figures only: a descriptor below a root among the arguments or
  // in the result, an absolute path below a root, or a path relative to a
  // directory argument (the *at calls). Relative texts elsewhere may be
  // anything (the bytes of a write), so they do not count.
  bool namesPathBelow(const Syscall& c) const {
    auto decoratedBelow = [&](std::string_view arg) {
      // Quoted arguments are left out here; their decoded text counts below only when absolute or
      // placed by the argument before them.
      const std::string p = arg.starts_with('"') ? "" : ArgPath(arg);
      return !p.empty() && below(normal(p));
    };
    if (decoratedBelow(c.result)) return true;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const std::string& arg = c.args[i];
      if (decoratedBelow(arg)) return true;
      if (!arg.starts_with('"')) continue;
      const std::string p = ArgPath(arg);
      if (p.starts_with('/') && below(normal(p))) return true;
      // The argument before serves as the base when it is AT_FDCWD or has any path, decorated or
      // quoted.
      if (i > 0 && (c.args[i - 1] == "AT_FDCWD" || !ArgPath(c.args[i - 1]).empty())) {
        if (auto r = resolve(c.args[i - 1], arg); r && below(*r)) return true;
      }
    }
    return false;
  }

  bool below(const std::string& p) const {
    for (const auto& r : rules_.roots) {
      // For root "/h": "/h" and "/h/x" are below, "/home" is not, since the next char must be '/'.
      if (p == r || (p.size() > r.size() && p.starts_with(r) && p[r.size()] == '/')) return true;
    }
    return false;
  }

  // The absolute path a (directory, path) pair names; nullopt when the
  // directory is a descriptor without decoration.
  std::optional<std::string> resolve(std::string_view dirArg, std::string_view pathArg) const {
    // A NULL path names the directory argument itself.
    std::string path = pathArg == "NULL" ? "" : ArgPath(pathArg);
    // A path argument that is neither quoted nor NULL, e.g. a bare number, cannot be placed.
    if (path.empty() && !pathArg.starts_with('"') && pathArg != "NULL") return std::nullopt;
    if (path.starts_with('/')) return normal(path);
    std::string base;
    // Only a bare AT_FDCWD uses rules_.cwd; `AT_FDCWD</h>` goes to the else branch and uses "/h".
    if (dirArg.empty() || dirArg == "AT_FDCWD") {
      base = rules_.cwd;
    } else {
      base = ArgPath(dirArg);
      // A directory without a decoration, or with a relative one, cannot be placed.
      if (base.empty() || !base.starts_with('/')) return std::nullopt;
    }
    // E.g. 3</w> with "../h/x" gives "/h/x"; utimensat(6</h/jobs.sqlite>, NULL, ...) gives
    // "/h/jobs.sqlite".
    return normal(path.empty() ? base : base + "/" + path);
  }

  // SQLite run as root hands its sidecar files to the database's owner:
  // no change when they already belong to it.
  bool isOwnerChown(const std::string& p, const std::vector<std::string>& args) const {
    if (!rules_.walSidecars.count(p) || args.size() < 3) return false;
    auto same = [](const std::string& arg, unsigned id) {
      // "-1" leaves that id as it is, so it counts as the owner's.
      return arg == "-1" || arg == std::to_string(id);
    };
    // fchown(fd, uid, gid): the descriptor is args[0].
    return same(args[1], rules_.uid) && same(args[2], rules_.gid);
  }

  const ReadOnlyRules& rules_;
};

}  // namespace

ReadOnlyAudit AuditReadOnly(const std::vector<Syscall>& calls, const ReadOnlyRules& rules) {
  // Roots, cwd and sidecars go through normal() so they compare equal to the paths that resolve
  // and normal produce.
  ReadOnlyRules normalised = rules;
  for (auto& r : normalised.roots) r = normal(r);
  normalised.cwd = normal(normalised.cwd);
  normalised.walSidecars.clear();
  // Rebuilt from the caller's set after clearing the copied one, so every entry is normalised.
  for (const auto& p : rules.walSidecars) normalised.walSidecars.insert(normal(p));
  ReadOnlyAudit audit;
  // The auditor refers to normalised, which lives until this function returns.
  Auditor auditor(normalised);
  for (const auto& c : calls) {
    ++audit.calls;
    auditor.check(c, audit);
  }
  return audit;
}

}  // namespace orvik::e2e
