#pragma once
// Whether a read made in an earlier transaction would still give the same
// result, told from the pages it read and the pages written since, without
// reading again.
//
// A read runs its statements over the pages of the file; run again over
// pages whose bytes are the same, it takes the same steps and gives the same
// result. In a WAL database every commit appends frames to the log, each
// naming the page it rewrites, and the log's index names the last committed
// frame. So a read that noted the pages it read needs doing again only once
// a frame committed since names one of them. Where that cannot be told (not
// a WAL database, the log started over, a frame that does not belong to it)
// the answer is "changed".
//
// Page 1 is left out: its header changes whenever the file grows, and what a
// read takes from it besides the header is the schema, whose cookie the
// caller compares (PRAGMA schema_version) before it trusts the answer.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/no_create_vfs.h"

namespace orvik {

class PageWatch {
 public:
  // Looks at the log's end before db's transaction begins. When the end is
  // the same after the transaction's first statement, the snapshot ends
  // there exactly and the next Unchanged need not count frames twice.
  void Before(sqlite3* db);

  // Whether no page that the last kept read read has been rewritten in the
  // snapshot of db's transaction. Call once in every transaction in which
  // the read would otherwise run again, after the transaction's first
  // statement and before Note. After false the kept pages are forgotten.
  bool Unchanged(sqlite3* db);

  // Notes the pages a read reads through db's connection while it lives;
  // Keep makes them the pages Unchanged asks about. The connection's page
  // cache is emptied first, so that every page the read needs is read
  // through the file layer: no statement of db may be stepping then.
  class Noting {
   public:
    Noting(PageWatch& watch, sqlite3* db);
    ~Noting();
    Noting(const Noting&) = delete;
    Noting& operator=(const Noting&) = delete;
    // Call in the same transaction, once the read has succeeded.
    void Keep();

   private:
    PageWatch& watch_;
    sqlite3* db_;
    sqlite3_file* file_ = nullptr;  // the database file noting its reads
  };

 private:
  friend class Noting;

  // The log as its index describes it now.
  struct LogState {
    std::uint32_t lastFrame = 0;  // the last committed frame
    std::array<unsigned char, 8> salt{};
    std::uint32_t pageSize = 0;
  };
  // Read from the index the connection maps; nullopt without one, or while
  // its header does not read whole.
  static std::optional<LogState> readLog(sqlite3* db);

  std::optional<LogState> before_;
  ReadNotes notes_;
  // The pages of the last kept read, sorted; valid with kept_.
  std::vector<std::uint32_t> pages_;
  bool kept_ = false;
  // The log up to the last frame counted, and the pages that frames past
  // the last snapshot's end wrote: those counted by the last Unchanged,
  // unless that snapshot was seen to end at its last frame. A read kept in
  // that transaction saw its snapshot only.
  bool logKnown_ = false;
  LogState log_;
  std::vector<std::uint32_t> lastWritten_;
};

}  // namespace orvik
