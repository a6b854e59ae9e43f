/*
 * Reads the settings TOML file into LoadedSettings. LoadSettings opens and size-limits the file,
 * and ParseSettings parses it. readTable then walks the top table and sends each key through a
 * rule list to a reader that fills Preferences; homes and the charts table are handled apart,
 * charts by recursing with the chart rules. No problem stops the load: a bad value keeps its
 * default and an unknown key is ignored, each leaving a path:line message, sorted so that messages
 * follow the file.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/quote.h"
#include "config/home_spec.h"
#include "settings/settings_schema.h"

namespace orvik::settings {

namespace {

// What reading one key's value found wrong, or nothing.
using Complaint = std::optional<std::string>;

// The value must be one of names exactly, and E gets its index, so names must follow E's order;
// the message joins the quoted names with commas and a final "or".
template <class E, std::size_t N>
Complaint readChoice(const toml::node& n, const std::array<std::string_view, N>& names, E& out) {
  std::string expected;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) expected += i + 1 == N ? " or " : ", ";
    expected += QuoteText(names[i]);
  }
  const auto* s = n.as_string();
  if (s == nullptr) return "expected " + expected;
  const auto it = std::find(names.begin(), names.end(), s->get());
  if (it == names.end()) return "expected " + expected + ", not " + QuoteText(s->get());
  out = static_cast<E>(it - names.begin());
  return std::nullopt;
}

// Only a TOML boolean is taken; a string such as "true" or a number is refused.
Complaint readBool(const toml::node& n, bool& out) {
  const auto* b = n.as_boolean();
  if (b == nullptr) return "expected true or false";
  out = b->get();
  return std::nullopt;
}

Complaint readText(const toml::node& n, std::string& out) {
  const auto* s = n.as_string();
  if (s == nullptr) return "expected a string";
  out = s->get();
  return std::nullopt;
}

// A list of metric names; a name given twice counts once.
Complaint readNames(const toml::node& n, std::vector<std::string>& out) {
  const auto* a = n.as_array();
  if (a == nullptr) return "expected a list of metric names";
  std::vector<std::string> names;
  for (const toml::node& e : *a) {
    const auto* s = e.as_string();
    if (s == nullptr) return "expected a list of metric names";
    // First appearances keep their order: ["loss", "acc", "loss"] gives ["loss", "acc"].
    if (std::find(names.begin(), names.end(), s->get()) == names.end()) names.push_back(s->get());
  }
  // One non-string entry refuses the whole list, because out is assigned only after every entry
  // passed.
  out = std::move(names);
  return std::nullopt;
}

Complaint readSmoothing(const toml::node& n, int& out) {
  const std::optional<double> v = n.value<double>();
  // Only a number is taken; booleans and strings are refused outright, whatever value<double>
  // yields for them.
  if (!v || n.is_boolean() || n.is_string()) return "expected 0, 0.6 or 0.9";
  for (int level = 0; level < static_cast<int>(smoothingValues.size()); ++level) {
    // The stored preference is the index of the matching smoothingValues entry, not the number;
    // the 1e-9 tolerance absorbs rounding of the written value.
    if (std::fabs(*v - smoothingValues[static_cast<std::size_t>(level)]) < 1e-9) {
      out = level;
      return std::nullopt;
    }
  }
  return "expected 0, 0.6 or 0.9";
}

// Binds a key to a reader that checks its node and stores the field in Preferences. Every reader
// writes its field only on success, so a Complaint leaves the default in place.
struct KeyRule {
  std::string_view key;
  std::function<Complaint(const toml::node&, Preferences&)> read;
};

// Built once on first use; a top-level key not listed here is reported as unknown.
const std::vector<KeyRule>& topRules() {
  static const std::vector<KeyRule> rules = {
      {"theme",
       [](const toml::node& n, Preferences& p) { return readChoice(n, themeNames, p.theme); }},
      {"lower_pane", [](const toml::node& n, Preferences& p) { return readBool(n, p.lowerPane); }},
      {"bell", [](const toml::node& n, Preferences& p) { return readBool(n, p.bell); }},
      {"notify_command",
       [](const toml::node& n, Preferences& p) { return readText(n, p.notifyCommand); }},
  };
  return rules;
}

const std::vector<KeyRule>& chartRules() {
  static const std::vector<KeyRule> rules = {
      {"height", [](const toml::node& n,
                    Preferences& p) { return readChoice(n, chartHeightNames, p.chartHeight); }},
      {"order", [](const toml::node& n, Preferences& p) { return readNames(n, p.metricOrder); }},
      {"hidden", [](const toml::node& n, Preferences& p) { return readNames(n, p.hiddenMetrics); }},
      {"progress_last",
       [](const toml::node& n, Preferences& p) { return readBool(n, p.progressLast); }},
      {"smoothing",
       [](const toml::node& n, Preferences& p) { return readSmoothing(n, p.smoothing); }},
      {"log_scale", [](const toml::node& n, Preferences& p) { return readNames(n, p.logMetrics); }},
      {"x_axis",
       [](const toml::node& n, Preferences& p) { return readChoice(n, xAxisNames, p.xAxis); }},
  };
  return rules;
}

// The parser's words on one line of printable text, whatever it quoted.
std::string oneLine(std::string_view text) {
  // Every byte below 0x20, newlines and tabs included, and DEL becomes a space; bytes from 0x80 up
  // are kept, so UTF-8 survives.
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return out;
}

// A problem and the line it names, so that they are told in the file's
// order rather than the keys'.
struct lineProblem {
  toml::source_index line = 0;
  std::string text;
};

// The homes to watch, each as `--home` takes it. One that is not is told at
// its own line and left out, so that one bad home does not cost the rest.
template <class Tell>
void readHomes(const toml::node& n, const std::string& name, std::vector<std::string>& out,
               const Tell& tell) {
  // A value that is not a list leaves out unchanged, which keeps the default.
  const auto* a = n.as_array();
  if (a == nullptr) {
    tell(n, name, "expected a list of homes; the default is used");
    return;
  }
  std::vector<std::string> homes;
  for (const toml::node& e : *a) {
    const auto* s = e.as_string();
    if (s == nullptr) {
      tell(e, name, "expected a home as a string; that entry is ignored");
      continue;
    }
    // The syntax alone is checked here; where a relative path leads is
    // settled when the homes are opened.
    if (auto spec = ParseHomeSpec(s->get(), "/", "home"); !spec) {
      tell(e, name, spec.error().message() + "; that entry is ignored");
      continue;
    }
    homes.push_back(s->get());
  }
  // out becomes the valid entries alone, so a list whose entries all fail gives an empty list, not
  // the default.
  out = std::move(homes);
}

// Reads the keys of one table by its rules into out.prefs; prefix names the
// table in the messages ("charts.").
void readTable(const toml::table& t, const std::vector<KeyRule>& rules, std::string_view prefix,
               const std::string& path, LoadedSettings& out, std::vector<lineProblem>& problems) {
  // Each message is the path, the node's starting line, the quoted key name and the reason.
  auto tell = [&](const toml::node& n, const std::string& name, const std::string& what) {
    const toml::source_index line = n.source().begin.line;
    problems.push_back(
        {line, path + ":" + std::to_string(line) + ": " + QuoteText(name) + ": " + what});
  };
  for (const auto& [key, node] : t) {
    const std::string name = std::string(prefix) + std::string(key.str());
    // homes and charts are special only at the top level; inside charts they reach the rule lookup
    // and are reported as unknown.
    if (prefix.empty() && key.str() == homesKey) {
      readHomes(node, name, out.prefs.homes, tell);
      continue;
    }
    if (prefix.empty() && key.str() == chartsTable) {
      if (const auto* charts = node.as_table()) {
        // Names inside get chartsTable and a dot as their prefix; the nested call has a non-empty
        // prefix, so recursion stops at this one level.
        readTable(*charts, chartRules(), std::string(chartsTable) + ".", path, out, problems);
      } else {
        tell(node, name, "expected a table");
      }
      continue;
    }
    const std::string_view keyName = key.str();
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [keyName](const KeyRule& r) { return r.key == keyName; });
    if (rule == rules.end()) {
      tell(node, name, "unknown key, ignored");
    } else if (Complaint c = rule->read(node, out.prefs)) {
      tell(node, name, *c + "; the default is used");
    }
  }
}

}  // namespace

// A file that fails to parse yields all defaults and a single problem; none of it is partly
// applied.
LoadedSettings ParseSettings(std::string_view text, const std::string& path) {
  LoadedSettings out;
  toml::table t;
  try {
    t = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    // A parse error carries its source position, so its line is named; the description is
    // flattened to one line because it can quote the file.
    out.problems.push_back(path + ":" + std::to_string(e.source().begin.line) + ": " +
                           oneLine(e.description()) + "; the defaults are used");
    return out;
  } catch (const std::exception& e) {
    out.problems.push_back(path + ": " + e.what() + "; the defaults are used");
    return out;
  }
  std::vector<lineProblem> problems;
  readTable(t, topRules(), "", path, out, problems);
  // toml++ tables iterate in key order, not file order, so sorting by line restores the file's
  // order; a stable sort keeps several messages of one line in the order found.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const lineProblem& a, const lineProblem& b) { return a.line < b.line; });
  for (lineProblem& p : problems) out.problems.push_back(std::move(p.text));
  return out;
}

// A missing file (ENOENT) gives the defaults with no message; any other open failure is reported.
LoadedSettings LoadSettings(const std::string& path) {
  LoadedSettings out;
  auto fail = [&](const std::string& why) {
    out.problems.push_back(path + ": " + why + "; the defaults are used");
    return out;
  };
  // Non-blocking, so that a FIFO in its place cannot hold the start up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return out;
    return fail(std::string("cannot open: ") + std::strerror(errno));
  }
  struct stat st {};
  std::string text;
  std::string err;
  if (::fstat(fd, &st) != 0) {
    err = std::string("cannot read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    err = "not a regular file";
  } else if (static_cast<std::size_t>(st.st_size) > settingsFileLimit) {
    err = "larger than " + std::to_string(settingsFileLimit) + " bytes";
  } else {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = std::string("cannot read: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > settingsFileLimit) {
        err = "larger than " + std::to_string(settingsFileLimit) + " bytes";
        break;
      }
    }
  }
  ::close(fd);
  // Any stat or read failure gives all defaults with one message; otherwise the whole text is
  // parsed.
  if (!err.empty()) return fail(err);
  return ParseSettings(text, path);
}

}  // namespace orvik::settings
