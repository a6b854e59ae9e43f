// The job column table, which every statement and the reader are built
// from, names the columns of the schema the fixtures and the demo create, of
// the INSERT they share and of the README's table of `jobs`, in the same
// order and of the same type.

#include "monitor/sources/job_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace orvik::monitor {
namespace {

// A column's name and its type as the schema and the README spell it.
using Columns = std::vector<std::pair<std::string, std::string>>;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

Columns tableColumns() {
  Columns out;
  for (const JobColumn& c : jobColumns) {
    out.emplace_back(c.name, c.kind == JobColumnKind::Integer ? "integer" : "text");
  }
  return out;
}

// The column lines of `CREATE TABLE ... jobs (`: "  name TYPE,".
Columns schemaColumns() {
  std::ifstream in(std::string(ORVIK_FIXTURES_DIR) + "/schema_jobs.sql");
  std::string line;
  while (std::getline(in, line) && line.find("CREATE TABLE IF NOT EXISTS jobs (") != 0) {
  }
  Columns out;
  while (std::getline(in, line) && line.find(')') != 0) {
    const std::size_t name = line.find_first_not_of(' ');
    const std::size_t space = line.find(' ', name);
    const std::size_t end = line.find_first_of(" ,", space + 1);
    out.emplace_back(line.substr(name, space - name),
                     lower(line.substr(space + 1, end - space - 1)));
  }
  return out;
}

// The rows of the first table after the README's "**`jobs`**": every
// `quoted` name of the first cell, with the type of the second.
Columns readmeColumns() {
  std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/README.md");
  std::string line;
  while (std::getline(in, line) && line.find("**`jobs`**") != 0) {
  }
  Columns out;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind('|', 0) != 0) {
      if (inTable) break;
      continue;
    }
    const bool header = !inTable;
    inTable = true;
    if (header || line.rfind("|---", 0) == 0) continue;
    const std::size_t second = line.find('|', 1);
    const std::string names = line.substr(1, second - 1);
    std::string type = line.substr(second + 1, line.find('|', second + 1) - second - 1);
    type.erase(0, type.find_first_not_of(' '));
    type.erase(type.find_last_not_of(' ') + 1);
    for (std::size_t open = names.find('`'); open != std::string::npos;) {
      const std::size_t close = names.find('`', open + 1);
      if (close == std::string::npos) break;
      out.emplace_back(names.substr(open + 1, close - open - 1), type);
      open = names.find('`', close + 1);
    }
  }
  return out;
}

// The comma-separated names of the first parenthesis at or after from.
std::vector<std::string> listAfter(const std::string& text, std::size_t from) {
  const std::size_t open = text.find('(', from);
  const std::size_t close = text.find(')', open);
  std::vector<std::string> out;
  if (open == std::string::npos || close == std::string::npos) return out;
  std::string item;
  for (char c : text.substr(open + 1, close - open - 1) + ",") {
    if (c == ',') {
      out.push_back(item);
      item.clear();
    } else if (std::isspace(static_cast<unsigned char>(c)) == 0) {
      item += c;
    }
  }
  return out;
}

TEST(JobColumns, TheSharedInsertNamesAndBindsEveryColumnInOrder) {
  std::ifstream in(std::string(ORVIK_FIXTURES_DIR) + "/job_row.sql");
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("--", 0) != 0) text += line + "\n";
  }
  std::vector<std::string> names;
  std::vector<std::string> params;
  for (const JobColumn& c : jobColumns) {
    names.emplace_back(c.name);
    params.push_back(std::string(":") + c.name);
  }
  EXPECT_EQ(listAfter(text, 0), names);
  EXPECT_EQ(listAfter(text, text.find("VALUES")), params);
}

TEST(JobColumns, MatchTheSchemaAndTheReadmeInOrderAndType) {
  const Columns table = tableColumns();
  const Columns schema = schemaColumns();
  const Columns readme = readmeColumns();
  ASSERT_FALSE(schema.empty()) << "the jobs table of schema_jobs.sql was not found";
  ASSERT_FALSE(readme.empty()) << "the README's table of jobs was not found";
  EXPECT_EQ(schema, table);
  EXPECT_EQ(readme, table);
}

}  // namespace
}  // namespace orvik::monitor
