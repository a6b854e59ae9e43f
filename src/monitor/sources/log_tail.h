#pragma once
// Reading the end of a job's output logs for the log pane.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "monitor/records/data_access.h"

namespace orvik::monitor {

// The tail of one log file.
struct LogTail {
  std::string JobID;               // left empty by ReadLogTail
  std::vector<std::string> Lines;  // oldest first, without line feeds
  std::optional<Error> Err;        // why an existing file was not read
};

// The last lines (at most lineLimit) within the last byteLimit bytes of the
// file, read with one positioned read. A missing file (or the empty path)
// gives no lines and no error; a file of the database at databasePath is
// not opened (RegularFile) and gives an error.
LogTail ReadLogTail(const std::string& path, std::int64_t byteLimit, std::int64_t lineLimit,
                    const std::string& databasePath = {});

// Both tails as one list: unprefixed when one of them is empty, otherwise
// the stdout lines marked "[stdout] " followed by the stderr lines marked
// "[stderr] ".
std::vector<std::string> combineTails(const std::vector<std::string>& out,
                                      const std::vector<std::string>& err);

// The combined tails of a job's two logs (paths already resolved against the
// state home); JobLogs is declared with the data-access interface.
JobLogs ReadJobLogs(const std::string& stdoutPath, const std::string& stderrPath,
                    std::int64_t byteLimit, std::int64_t lineLimit,
                    const std::string& databasePath = {});

}  // namespace orvik::monitor
