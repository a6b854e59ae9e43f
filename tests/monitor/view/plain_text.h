#pragma once
// Helpers for comparing rendered panels as plain text.

#include <string>
#include <string_view>
#include <vector>

namespace orvik::monitor::plain {

// The text without its SGR sequences (ESC [ ... m).
inline std::string stripSGR(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && s[j] != 'm' && s[j] != '\x1b') ++j;
      if (j < s.size() && s[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The plain lines of a rendered block.
inline std::vector<std::string> plainLines(std::string_view s) {
  const std::string p = stripSGR(s);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = p.find('\n', start);
    out.push_back(p.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// The inner rows of a framed panel: every line but the first and the last,
// without the two "│" glyphs.
inline std::vector<std::string> innerRows(std::string_view panel) {
  const std::vector<std::string> lines = plainLines(panel);
  std::vector<std::string> out;
  const std::string bar = "│";
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string l = lines[i];
    if (l.rfind(bar, 0) == 0) l.erase(0, bar.size());
    if (l.size() >= bar.size() && l.compare(l.size() - bar.size(), bar.size(), bar) == 0) {
      l.erase(l.size() - bar.size());
    }
    out.push_back(l);
  }
  return out;
}

// The trailing spaces removed.
inline std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace orvik::monitor::plain
