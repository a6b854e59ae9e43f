#pragma once
// The open files of the never-create file layer (no_create_vfs.h), as the
// page watch and a kept connection see them: the reads SQLite made of a
// database file and its log, the "-shm" index a connection maps, and whether
// the index and the log are still the files their names name.

#include <sqlite3.h>

#include <vector>

namespace orvik {

// Reads SQLite made of a database file of this layer and of its "-wal" log,
// as it asked for them, noted while a ReadNotes is set on the database file.
struct NotedRead {
  bool log = false;  // of the "-wal" log rather than the database file
  sqlite3_int64 offset = 0;
  int amount = 0;
};
struct ReadNotes {
  std::vector<NotedRead> reads;
  bool lost = false;  // a read could not be noted (no memory)
};

// Sets where the reads of the database file f and of its log are noted, or
// stops noting with nullptr. False when f is not a file of this layer.
bool NoteReads(sqlite3_file* f, ReadNotes* notes);

// The open database file of db's main schema, and its log: the "-wal" log
// where the connection reads one, else its rollback journal; nullptr for a
// file that is not open.
sqlite3_file* DatabaseFileOf(sqlite3* db);
sqlite3_file* LogFileOf(sqlite3* db);

// Whether log is the "-wal" log of database file database, both of this
// layer, so that its reads are noted with the database's.
bool IsLogOf(sqlite3_file* log, sqlite3_file* database);

// The first region of the "-shm" index as the connection of database file f
// has it mapped, or nullptr when f is not of this layer or maps none.
const volatile void* MappedIndex(sqlite3_file* f);

// Whether the "-shm" index that the connection of database file f maps is
// still the file its name names (device and inode as first mapped) and at
// least as long as the part mapped. A process that touches a mapped page
// past the end of a file dies of SIGBUS, and SQLite reads the index header
// from the mapping at the start of every read transaction: ask before each
// one. What is left is the race of a file cut between this check and the
// next read of the mapping. True for a file that maps no index.
bool IndexStillMapped(sqlite3_file* f);

// Whether log, a "-wal" log of this layer, is still the file its name names.
// True for anything else (a rollback journal, no file).
bool LogStillNamed(sqlite3_file* log);

}  // namespace orvik
