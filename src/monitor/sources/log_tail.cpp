// The log pane's reader: the end of a job's stdout and stderr files, read
// with one positioned read whatever the size of the file.

#include "monitor/sources/log_tail.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "monitor/sources/regular_file.h"
#include "monitor/sources/terminal_line.h"

namespace orvik::monitor {

namespace {

Error systemError(int err) {
  return Error(std::error_code(err, std::generic_category()).message());
}

// The lines as the log pane shows them.
std::vector<std::string> shownLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& l : lines) out.emplace_back(terminalLine(l));
  return out;
}

}  // namespace

LogTail ReadLogTail(const std::string& path, std::int64_t byteLimit, std::int64_t lineLimit,
                    const std::string& databasePath) {
  LogTail tail;
  const RegularFile file(path, databasePath);
  if (!file.ok()) {
    // A job without a log (or with the empty path) simply has no lines.
    if (!file.missing()) tail.Err = Error(file.reason());
    return tail;
  }

  const std::int64_t size = std::max<std::int64_t>(0, file.size());
  const std::int64_t start = std::max<std::int64_t>(0, size - std::max<std::int64_t>(0, byteLimit));
  std::string block;
  if (const int err = file.readFrom(start, block); err != 0) {
    tail.Err = systemError(err);
    return tail;
  }

  std::string_view text(block);
  if (start > 0) {
    // The block starts inside a line; that partial line is not shown.
    const auto nl = text.find('\n');
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      if (from < text.size()) lines.emplace_back(text.substr(from));
      break;
    }
    lines.emplace_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(0, lineLimit));
  if (lines.size() > keep) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
  }
  tail.Lines = std::move(lines);
  return tail;
}

std::vector<std::string> combineTails(const std::vector<std::string>& out,
                                      const std::vector<std::string>& err) {
  if (err.empty()) return out;
  if (out.empty()) return err;
  std::vector<std::string> lines;
  lines.reserve(out.size() + err.size());
  for (const auto& l : out) lines.push_back("[stdout] " + l);
  for (const auto& l : err) lines.push_back("[stderr] " + l);
  return lines;
}

JobLogs ReadJobLogs(const std::string& stdoutPath, const std::string& stderrPath,
                    std::int64_t byteLimit, std::int64_t lineLimit,
                    const std::string& databasePath) {
  const LogTail out = ReadLogTail(stdoutPath, byteLimit, lineLimit, databasePath);
  const LogTail err = ReadLogTail(stderrPath, byteLimit, lineLimit, databasePath);
  JobLogs logs;
  if (out.Err) logs.Err = "stdout: " + out.Err->message();
  if (err.Err) {
    if (!logs.Err.empty()) logs.Err += "; ";
    logs.Err += "stderr: " + err.Err->message();
  }
  logs.Lines = combineTails(shownLines(out.Lines), shownLines(err.Lines));
  return logs;
}

}  // namespace orvik::monitor
