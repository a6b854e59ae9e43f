/*
 * Folds a run of SGR escape sequences into one parameter list that sets the same end state. Each
 * ESC[...m is split into integers and applied in order to a pen that starts at reset. The pen is
 * then written out as attributes first, then foreground, then background. Any parameter or shape
 * the pen cannot represent makes the result nullopt, so the caller keeps the original sequences.
 */
#include "tui/sgr_state.h"

#include <charconv>
#include <vector>

namespace orvik::tui {

namespace {

// Colours are kept as the parameter text that set them, so 38;5;n and 38;2;r;g;b forms are written
// back verbatim.
struct pen {
  bool bold = false, faint = false, italic = false, underline = false, blink = false,
       reverse = false, conceal = false, strike = false;
  std::string fg, bg;  // the colour's parameters as written, "" for the default
};

// Reads the numbers of one sequence's parameters; false for a colon or
// anything but digits and semicolons.
bool numbers(std::string_view params, std::vector<int>& out) {
  out.clear();
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = params.find(';', pos);
    const std::string_view part =
        params.substr(pos, end == std::string_view::npos ? end : end - pos);
    // An empty part counts as 0, so an empty parameter string gives {0} and "1;" gives {1, 0},
    // both ending in a reset.
    int n = 0;
    if (!part.empty()) {
      const auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
      // A colon or any other trailing byte leaves p short of the end, and a value too large for
      // int sets ec; either rejects the sequence.
      if (ec != std::errc() || p != part.data() + part.size()) return false;
    }
    out.push_back(n);
    if (end == std::string_view::npos) return true;
    pos = end + 1;
  }
}

// Takes an extended colour (5;n or 2;r;g;b) after 38 or 48 at p[i].
bool extendedColour(const std::vector<int>& p, std::size_t& i, std::string& into) {
  // The 5;n form needs two more parameters and 2;r;g;b needs four; i moves past them so the main
  // loop resumes after the colour. For p = {38,5,245} and i = 0, into becomes "38;5;245" and i
  // becomes 2.
  if (i + 2 < p.size() && p[i + 1] == 5) {
    into = std::to_string(p[i]) + ";5;" + std::to_string(p[i + 2]);
    i += 2;
    return true;
  }
  if (i + 4 < p.size() && p[i + 1] == 2) {
    into = std::to_string(p[i]) + ";2;" + std::to_string(p[i + 2]) + ";" +
           std::to_string(p[i + 3]) + ";" + std::to_string(p[i + 4]);
    i += 4;
    return true;
  }
  return false;
}

bool applyParams(const std::vector<int>& p, pen& s) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    switch (n) {
      case 0:
        // 0 wipes everything, including colours set by earlier sequences in the run.
        s = pen{};
        break;
      case 1:
        s.bold = true;
        break;
      case 2:
        s.faint = true;
        break;
      case 3:
        s.italic = true;
        break;
      case 4:
        s.underline = true;
        break;
      case 5:
        s.blink = true;
        break;
      case 7:
        s.reverse = true;
        break;
      case 8:
        s.conceal = true;
        break;
      case 9:
        s.strike = true;
        break;
      case 22:
        // 22 clears both bold and faint.
        s.bold = s.faint = false;
        break;
      case 23:
        s.italic = false;
        break;
      case 24:
        s.underline = false;
        break;
      case 25:
        s.blink = false;
        break;
      case 27:
        s.reverse = false;
        break;
      case 28:
        s.conceal = false;
        break;
      case 29:
        s.strike = false;
        break;
      case 38:
        if (!extendedColour(p, i, s.fg)) return false;
        break;
      case 39:
        s.fg.clear();
        break;
      case 48:
        if (!extendedColour(p, i, s.bg)) return false;
        break;
      case 49:
        s.bg.clear();
        break;
      default:
        // A basic colour replaces any extended colour set earlier; codes outside these ranges and
        // the cases above, such as 6 or 21, reject the run.
        if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
          s.fg = std::to_string(n);
        } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
          s.bg = std::to_string(n);
        } else {
          return false;
        }
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> CompactSgr(std::string_view sgrs) {
  pen s;
  std::vector<int> params;
  std::size_t pos = 0;
  while (pos < sgrs.size()) {
    // Anything between sequences, text included, rejects the whole run.
    if (sgrs.compare(pos, 2, "\x1b[") != 0) return std::nullopt;
    const std::size_t m = sgrs.find('m', pos + 2);
    if (m == std::string_view::npos) return std::nullopt;
    if (!numbers(sgrs.substr(pos + 2, m - pos - 2), params) || !applyParams(params, s)) {
      return std::nullopt;
    }
    pos = m + 1;
  }
  std::string out;
  auto add = [&out](std::string_view p) {
    if (!out.empty()) out.push_back(';');
    out.append(p);
  };
  // A pen left at reset writes nothing and the result is "".
  if (s.bold) add("1");
  if (s.faint) add("2");
  if (s.italic) add("3");
  if (s.underline) add("4");
  if (s.blink) add("5");
  if (s.reverse) add("7");
  if (s.conceal) add("8");
  if (s.strike) add("9");
  if (!s.fg.empty()) add(s.fg);
  if (!s.bg.empty()) add(s.bg);
  return out;
}

}  // namespace orvik::tui
