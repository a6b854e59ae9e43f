#include "monitor/sources/querier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "monitor/series/series_store.h"
#include "monitor/sources/log_activity.h"
#include "monitor/sources/log_chunk.h"
#include "monitor/sources/log_tail.h"
#include "monitor/sources/mirrors.h"
#include "monitor/sources/queries.h"
#include "state/column_reader.h"

namespace orvik::monitor {

namespace {

Event readEvent(ColumnReader& col, JSONDecoder& decoder) {
  Event ev;
  ev.EventID = col.Text(0);
  ev.JobID = col.Text(1);
  ev.Seq = col.Int(2);
  ev.Type = col.Text(3);
  ev.Level = col.Text(4);
  ev.Message = col.TextOrEmpty(5);
  const std::string_view data = col.TextView(6);  // valid until the next step
  ev.Source = col.Text(7);
  ev.CreatedAt = col.Text(8);
  // Undecodable data is an empty map, not an error.
  if (!col.error()) {
    ev.Data = decoder.DecodeData(data).first;
    CapDataTexts(ev.Data);
  }
  return ev;
}

// Whether permission to read path is missing (on the file or on a
// directory above it).
bool unreadable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void markFailure(const Status& s, RefreshResult& res) {
  if (isBusy(s)) {
    res.Stale = true;
  } else {
    res.Fallback = true;
    res.Mode = "fallback";
  }
}

}  // namespace

Querier::Querier(Config cfg) : cfg_(std::move(cfg)) {}

Querier::~Querier() {
  Close();
}

std::shared_ptr<Querier> NewQuerier(const Config& cfg) {
  return std::make_shared<Querier>(cfg);
}

void Querier::Close() {
  std::shared_ptr<ReadOnlyDB> db;
  std::shared_ptr<ReadOnlyDB> active;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    db = std::move(db_);
    db_.reset();
    active = active_.lock();
    active_.reset();
  }
  // A pass still inside a statement holds its own reference: cancelling
  // makes it stop at once, and the connection closes when it lets go.
  if (db) db->Cancel();
  if (active) active->Cancel();
  remote_.Close();
}

Result<std::shared_ptr<ReadOnlyDB>> Querier::open(Deadline deadline) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return Error(CanceledText, ErrorKind::Busy);
    // A job database deleted, replaced or written in place since it was
    // opened, or whose -wal or -shm was, is opened afresh, as a new run
    // would.
    if (db_ && !db_->StillReads(cfg_.DBPath)) db_.reset();
    if (db_) {
      active_ = db_;
      return db_;
    }
  }
  // Opening and pinging run without the lock so that Close never waits for a
  // busy database; Close reaches the new connection through active_.
  auto opened = ReadOnlyDB::OpenForReading(cfg_.DBPath,
                                           ReadOnlyOptions{.busyTimeoutMS = cfg_.DBBusyTimeoutMS},
                                           deadline, [this](const std::shared_ptr<ReadOnlyDB>& db) {
                                             std::lock_guard<std::mutex> lock(mu_);
                                             if (closed_) return false;
                                             active_ = db;
                                             return true;
                                           });
  if (!opened) return opened.error();
  if ((*opened)->immutable()) return opened;
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return Error(CanceledText, ErrorKind::Busy);
  if (!db_) db_ = std::move(*opened);
  return db_;
}

void Querier::forget(const std::shared_ptr<ReadOnlyDB>& db) {
  std::lock_guard<std::mutex> lock(mu_);
  if (db_ == db) db_.reset();
}

Status Querier::loadJobs(Deadline deadline, ReadOnlyDB& db, RefreshResult& res) {
  std::vector<JobSummary> jobs;
  std::int64_t skipped = 0;
  std::vector<Warning> skippedRows;
  Status s = db.RunInSnapshot(deadline, [&](SQLite::Database& conn) -> Status {
    {
      std::lock_guard<std::mutex> lock(jobsMu_);
      Status read = jobList_.Read(db, conn, cfg_.JobLimit, JobListReader::Clock::now(), jobs,
                                  skipped, &skippedRows);
      if (!read) return read;
    }
    AppendedRows appended;
    {
      std::lock_guard<std::mutex> lock(countsMu_);
      appended = appended_.Read(db);
      if (Status counted = counts_.Count(db, jobs, EventCounter::Clock::now(), appended);
          !counted) {
        return counted;
      }
    }
    std::lock_guard<std::mutex> lock(liveMu_);
    live_.Read(db, jobs, appended);
    return Status();
  });
  if (!s) return s;
  ReadLogWriteTimes(cfg_, jobs);
  res.Jobs = std::move(jobs);
  res.JobsOK = true;
  // Rows that could not be converted are left out; their warnings say so.
  res.WarningsRead.jobList = true;
  for (Warning& w : skippedRows) AddWarning(res, std::move(w));
  return s;
}

Status Querier::loadEvents(Deadline deadline, ReadOnlyDB& db, const RefreshRequest& req,
                           RefreshResult& res) {
  SeriesStore store = NewSeriesStore();
  JSONDecoder decoder;
  bool more = false;
  Status s = db.Run(deadline, [&](SQLite::Database&) -> Status {
    SQLite::Statement& st = db.Prepared(eventsSQL);
    for (const std::string& jobID : req.Targets) {
      auto last = req.LastSeq.find(jobID);
      st.reset();
      st.bind(1, jobID);
      st.bind(2, static_cast<int64_t>(last == req.LastSeq.end() ? 0 : last->second));
      st.bind(3, static_cast<int64_t>(cfg_.EventBatchLimit));
      std::vector<Event> events;
      while (st.executeStep()) {
        ColumnReader col(st);
        Event ev = readEvent(col, decoder);
        if (col.error()) return *col.error();
        events.push_back(std::move(ev));
      }
      if (static_cast<std::int64_t>(events.size()) >= cfg_.EventBatchLimit) more = true;
      if (!events.empty()) store.Ingest(jobID, std::move(events), cfg_.SeriesCap, cfg_.EventLimit);
    }
    return Status();
  });
  if (!s) return s;
  mergeStoreIntoResult(std::move(store), req, res);
  res.More = more;
  return s;
}

RefreshResult Querier::Refresh(Deadline deadline, const RefreshRequest& req) {
  try {
    return refresh(deadline, req);
  } catch (const std::exception&) {
    // Nothing may escape a pass; a pass that could not finish keeps what the
    // model has, like a busy one.
    RefreshResult res;
    res.Stale = true;
    return res;
  }
}

JobLogs Querier::ReadLogs(const std::string& stdoutPath, const std::string& stderrPath,
                          std::int64_t byteLimit, std::int64_t lineLimit) {
  return ReadJobLogs(stdoutPath, stderrPath, byteLimit, lineLimit, cfg_.DBPath);
}

FollowedLogs Querier::FollowLogs(const std::string& stdoutPath, const std::string& stderrPath,
                                 const LogCursor& out, const LogCursor& err, std::int64_t byteLimit,
                                 std::int64_t lineLimit) {
  return {ReadLogChunk(stdoutPath, out, byteLimit, lineLimit, cfg_.DBPath),
          ReadLogChunk(stderrPath, err, byteLimit, lineLimit, cfg_.DBPath)};
}

SeriesDetail Querier::ReadDetail(Deadline deadline, const DetailRequest& req) {
  SeriesDetail out;
  out.Req = req;
  out.Unavailable = true;
  if (req.RowLimit <= 0 || req.LastSeq < req.FirstSeq) return out;
  auto db = open(deadline);
  if (!db) return out;
  SeriesStore store = NewSeriesStore();
  JSONDecoder decoder;
  std::vector<Event> events;
  const Status s = (*db)->Run(deadline, [&](SQLite::Database&) -> Status {
    SQLite::Statement& st = (*db)->Prepared(detailEventsSQL);
    st.reset();
    st.bind(1, req.Key.JobID);
    st.bind(2, static_cast<int64_t>(req.FirstSeq));
    st.bind(3, static_cast<int64_t>(req.LastSeq));
    st.bind(4, static_cast<int64_t>(req.RowLimit));
    while (st.executeStep()) {
      ColumnReader col(st);
      Event ev = readEvent(col, decoder);
      if (col.error()) return *col.error();
      events.push_back(std::move(ev));
    }
    return Status();
  });
  if (!s) return out;
  // A full read of the range reaches its last seq; one cut by the row limit
  // stops short of it.
  out.Complete = static_cast<std::int64_t>(events.size()) < req.RowLimit ||
                 (!events.empty() && events.back().Seq >= req.LastSeq);
  store.Ingest(req.Key.JobID, std::move(events), 0, 1);
  for (Point& p : store.Points[req.Key]) {
    if (req.MinX <= p.X && p.X <= req.MaxX) out.Points.push_back(std::move(p));
  }
  out.Unavailable = false;
  return out;
}

RefreshResult Querier::refresh(Deadline deadline, const RefreshRequest& req) {
  RefreshResult res;
  auto db = open(deadline);
  if (!db) {
    if (isBusy(db.error())) {
      res.Stale = true;
      return res;
    }
    res.Fallback = true;
    res.Mode = "fallback";
    // The jobs the model keeps came from a database this process may no
    // longer read: shown stale, never as current.
    if (!req.KnownJobs.empty() && unreadable(cfg_.DBPath)) res.Stale = true;
    listMirrors(req, res);
    if (!req.Targets.empty()) loadEventsJSONL(cfg_, req, res);
    return res;
  }
  ReadOnlyDB& conn = **db;
  // The newest commits of a WAL database left without its -shm file are out
  // of an immutable read's sight; say so on every pass that misses them.
  res.WarningsRead.database = true;
  if (conn.missesWALCommits()) {
    AddWarning(res, Warning{WarningSource::database, "", "jobs.sqlite",
                            "newest commits unread: its -shm file is missing"});
  }
  if (Status s = loadJobs(deadline, conn, res); !s) {
    markFailure(s, res);
    // A fallback pass reads the mirrors: a model without jobs lists them,
    // so that their events are read from the next pass on.
    if (res.Fallback) listMirrors(req, res);
  }
  const bool readRemote = !res.Stale;
  if (!res.Stale && !req.Targets.empty()) {
    if (Status s = loadEvents(deadline, conn, req, res); !s) markFailure(s, res);
  }
  if (res.Fallback) forget(*db);
  if (res.Fallback && !req.Targets.empty()) loadEventsJSONL(cfg_, req, res);
  // Last, on a budget of its own, so the remote database never delays the
  // local reads.
  if (readRemote) {
    remote_.ReadInto(res);
    res.WarningsRead.remote = true;
  }
  return res;
}

void Querier::listMirrors(const RefreshRequest& req, RefreshResult& res) {
  if (!req.KnownJobs.empty()) return;
  res.Jobs = discoverJobs(cfg_);
  res.JobsOK = true;
  res.Empty = res.Jobs.empty();
}

bool isBusy(const Error& err) {
  switch (err.kind()) {
    case ErrorKind::Busy:
      return true;
    case ErrorKind::Data:
    case ErrorKind::Resource:
      // These may quote stored values ("converting \"locked\" ..."); data
      // must never make a pass look busy.
      return false;
    case ErrorKind::Database:
    case ErrorKind::Unclassified:
      break;
  }
  std::string msg = err.message();
  std::transform(msg.begin(), msg.end(), msg.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"locked", "busy", "deadline exceeded", "context canceled"}) {
    if (msg.find(word) != std::string::npos) return true;
  }
  return false;
}

bool isBusy(const Status& status) {
  return !status.ok() && isBusy(status.error());
}

}  // namespace orvik::monitor
