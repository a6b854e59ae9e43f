/*
 * Turns a path into a name SQLite opens without reading URI syntax from it. A plain name gains
 * "./" only when it starts with "file:". A URI percent-encodes every byte other than unreserved
 * characters and "/".
 */
#include "state/sqlite_names.h"

namespace orvik {

std::string SQLitePlainName(std::string_view path) {
  std::string name;
  if (path.substr(0, 5) == "file:") name = "./";
  name.append(path);
  return name;
}

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string SQLiteFileURI(std::string_view path, std::string_view query) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  if (!path.empty() && path.front() == '/') uri += "//";
  for (unsigned char c : path) {
    if (unreserved(c) || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 0x0F];
    }
  }
  if (!query.empty()) {
    uri += '?';
    uri.append(query);
  }
  return uri;
}

}  // namespace orvik
