#pragma once
// Writes a state home the way a job service does: jobs.sqlite in WAL mode,
// changed in short transactions over one long-lived connection; each event
// also appended to its job's mirror file; log files that grow; a remote
// shadow database.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "demo_job.h"

namespace SQLite {
class Database;
}

namespace orvik::demo {

class StateWriter {
 public:
  // Prepares the home: creates it, or empties a home that an earlier demo
  // run wrote (it carries a marker file). A directory with other content is
  // refused, so a real state home is never overwritten.
  static Result<std::unique_ptr<StateWriter>> Open(const std::string& home);
  ~StateWriter();
  StateWriter(const StateWriter&) = delete;
  StateWriter& operator=(const StateWriter&) = delete;

  // Inserts or replaces the job's row.
  Status SaveJob(const DemoJob& job);
  // Numbers the events after job.lastSeq (which it advances), stores them in
  // one transaction and then appends them to the job's mirror file.
  Status AppendEvents(DemoJob& job, const std::vector<DemoEvent>& events);
  // Appends text to a file named relative to the home.
  Status AppendFile(const std::string& relative, std::string_view text);
  // Dates a file named relative to the home as last written at `at`: a
  // history written all at once then looks as if written over time, so a
  // hung job's log falls silent when its events do.
  Status SetWritten(const std::string& relative, Millis at);
  // Writes remote.sqlite with these remotes and shadows. It appears whole:
  // the snapshot writes it last, so its presence means the snapshot is in.
  Status SaveRemote(const std::vector<DemoRemote>& remotes, const std::vector<DemoShadow>& shadows);

  const std::string& home() const { return home_; }

 private:
  StateWriter(std::string home, std::unique_ptr<SQLite::Database> db);

  std::string home_;
  std::unique_ptr<SQLite::Database> db_;
};

// The name of the file that marks a directory as a demo home.
inline constexpr const char* kDemoMarker = ".orvik-demo-home";

}  // namespace orvik::demo
