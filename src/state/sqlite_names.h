#pragma once
// How a file path is handed to SQLite. Paths come from the environment, so
// no character of them may be read as URI syntax: a plain name is never
// parsed as a URI, and a URI carries the path percent-encoded.

#include <string>
#include <string_view>

namespace orvik {

// The path as a plain file name for sqlite3_open_v2 without SQLITE_OPEN_URI.
// SQLite may still be built to parse names starting with "file:" as URIs, so
// such a relative path is given a "./" prefix.
std::string SQLitePlainName(std::string_view path);

// A "file:" URI naming the path, with every byte other than unreserved
// characters and "/" percent-encoded, followed by "?" and the given query
// (for example "mode=ro&immutable=1"). An absolute path gets an empty
// authority ("file:///...") so that a leading "//" cannot name a host.
std::string SQLiteFileURI(std::string_view path, std::string_view query);

}  // namespace orvik
