/*
 * Finds the nearest entry of a smaller palette by a weighted RGB distance, picks a profile from
 * the environment and terminfo, and rewrites text in one pass. Each CSI is scanned to its final
 * byte, and only an SGR whose parameters are plain digits and ';' is parsed, rewritten for the
 * profile and written again. Any other sequence or text is copied byte for byte.
 */
#include "tui/color_profile.h"

#include <array>
#include <cstring>

#include "tui/color.h"
#include "tui/escapes.h"

namespace orvik::tui {

namespace {

struct Rgb {
  int r, g, b;
};

// The 16 basic colours as xterm shows them by default; terminals differ,
// but the nearest match only has to pick a plausible hue.
Rgb basicRgb(int index) {
  const Color c = Color::Basic(index);
  return {c.r, c.g, c.b};
}

// Channel values of the six steps of the 6x6x6 cube that fills palette entries 16..231.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Squared distance weighted by the mean red level, a cheap approximation of
// perceived difference that keeps greys from turning into saturated hues.
long distance(Rgb a, Rgb b) {
  // rmean (0..255) moves weight from blue to red as the colours get redder; the results are only
  // compared with one another.
  long rmean = (a.r + b.r) / 2;
  long dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return (((512 + rmean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rmean) * db * db) >> 8);
}

// Nearest cube step of a channel: below 48 step 0 (level 0), below 115 step 1 (95), else
// (v-35)/40; e.g. 200 gives 4 (215) and 255 gives 5 (255).
int cubeStep(int v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  return (v - 35) / 40;
}

Rgb paletteColor(int index) {
  if (index < 16) return basicRgb(index);
  if (index < 232) {
    // Index 16 + 36r + 6g + b: e.g. 196 gives i 180, steps 5, 0, 0, so 255, 0, 0.
    int i = index - 16;
    return {kCubeLevels[static_cast<std::size_t>(i / 36)],
            kCubeLevels[static_cast<std::size_t>(i / 6 % 6)],
            kCubeLevels[static_cast<std::size_t>(i % 6)]};
  }
  // Grey ramp: 232..255 give 8, 18, ... up to 238.
  int v = 8 + 10 * (index - 232);
  return {v, v, v};
}

// Parameters of one SGR, at most a fixed number: a longer one is copied as it
// is rather than rewritten.
struct SgrParams {
  static constexpr int kMax = 32;
  std::array<int, kMax> v{};
  int n = 0;
};

bool parseParams(std::string_view p, SgrParams& out) {
  int cur = 0;
  bool any = false;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      // Once cur reaches 100000 further digits are ignored, so a long run of digits cannot
      // overflow int.
      if (cur < 100000) cur = cur * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      if (out.n == SgrParams::kMax) return false;
      out.v[static_cast<std::size_t>(out.n++)] = cur;
      cur = 0;
      any = false;
    } else {
      return false;  // sub-parameters or private forms: leave alone
    }
  }
  if (out.n == SgrParams::kMax) return false;
  // A trailing empty parameter and an empty string both give 0, so "" parses as the single
  // parameter 0.
  out.v[static_cast<std::size_t>(out.n++)] = any ? cur : 0;
  return true;
}

bool isBasicColor(int p) {
  return (p >= 30 && p <= 37) || (p >= 40 && p <= 47) || (p >= 90 && p <= 97) ||
         (p >= 100 && p <= 107) || p == 39 || p == 49;
}

// Emits the parameters of an SGR rewritten for the profile into `out`, with
// ';' separators; returns how many were emitted.
int nearestBasic(Rgb want, int count) {
  int best = 0;
  long bestDistance = -1;
  // Strict < keeps the lowest index on ties.
  for (int i = 0; i < count; ++i) {
    long d = distance(want, basicRgb(i));
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int rewriteParams(const SgrParams& in, ColorProfile profile, std::string& out) {
  int emitted = 0;
  auto emit = [&](int v) {
    if (emitted++ > 0) out.push_back(';');
    AppendDecimal(out, static_cast<std::size_t>(v));  // parsed from digits: never negative
  };
  for (int i = 0; i < in.n; ++i) {
    int p = in.v[static_cast<std::size_t>(i)];
    // 38 and 48 introduce a foreground or background colour; with no following mode parameter they
    // are emitted as plain parameters.
    if ((p == 38 || p == 48) && i + 1 < in.n) {
      int mode = in.v[static_cast<std::size_t>(i + 1)];
      Rgb c{};
      int index = -1;
      if (mode == 2 && i + 4 < in.n) {
        // Each channel keeps only its low 8 bits, so a value above 255 wraps instead of failing.
        c = {in.v[static_cast<std::size_t>(i + 2)] & 255,
             in.v[static_cast<std::size_t>(i + 3)] & 255,
             in.v[static_cast<std::size_t>(i + 4)] & 255};
        i += 4;
      } else if (mode == 5 && i + 2 < in.n) {
        index = in.v[static_cast<std::size_t>(i + 2)] & 255;
        c = paletteColor(index);
        i += 2;
      } else {
        // Breaking drops this parameter and all after it; those already emitted stay, and with
        // none emitted the whole SGR is dropped.
        break;  // a truncated colour: the rest cannot be interpreted safely
      }
      auto r = static_cast<std::uint8_t>(c.r), g = static_cast<std::uint8_t>(c.g),
           b = static_cast<std::uint8_t>(c.b);
      switch (profile) {
        case ColorProfile::NoColor:
          break;
        case ColorProfile::Ansi256:
          emit(p);
          emit(5);
          emit(index >= 0 ? index : Ansi256Index(r, g, b));
          break;
        case ColorProfile::Ansi8:
          // A 256-colour index of 8 or more is mapped through its palette RGB to the nearest of
          // 0..7.
          emit((p == 38 ? 30 : 40) + (index >= 0 && index < 8 ? index : Ansi8Index(r, g, b)));
          break;
        case ColorProfile::Ansi16:
        case ColorProfile::TrueColor: {
          // Example: k 12 gives base 90 and 90 + 12 % 8 = 94 for a foreground; k 3 as a background
          // gives 43.
          int k = index >= 0 && index < 16 ? index : Ansi16Index(r, g, b);
          int base = p == 38 ? (k < 8 ? 30 : 90) : (k < 8 ? 40 : 100);
          emit(base + k % 8);
          break;
        }
      }
      continue;
    }
    if (profile == ColorProfile::NoColor && isBasicColor(p)) continue;
    // Bright codes drop by 60 to their normal counterpart, e.g. 94 becomes 34.
    if (profile == ColorProfile::Ansi8 && ((p >= 90 && p <= 97) || (p >= 100 && p <= 107))) {
      emit(p - 60);
      continue;
    }
    emit(p);
  }
  return emitted;
}

}  // namespace

std::string_view ColorProfileName(ColorProfile profile) {
  switch (profile) {
    case ColorProfile::NoColor:
      return "nocolor";
    case ColorProfile::Ansi8:
      return "ansi8";
    case ColorProfile::Ansi16:
      return "ansi16";
    case ColorProfile::Ansi256:
      return "ansi256";
    case ColorProfile::TrueColor:
      return "truecolor";
  }
  return "ansi16";
}

ColorProfile DetectColorProfile(const EnvLookup& env, const TerminfoColors& terminfo) {
  auto get = [&](const char* name) -> std::string_view {
    const char* v = env ? env(name) : nullptr;
    return v ? std::string_view(v) : std::string_view();
  };
  if (!get("NO_COLOR").empty()) return ColorProfile::NoColor;
  std::string_view term = get("TERM");
  const std::optional<int> colors = terminfo ? terminfo(term) : std::nullopt;
  // A monochrome entry cannot show colour, whatever COLORTERM, which ssh and
  // multiplexers pass on from elsewhere, claims.
  if (colors && *colors < 8) return ColorProfile::NoColor;
  std::string_view colorterm = get("COLORTERM");
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorProfile::TrueColor;
  if (colors) {
    if (*colors >= 256) return ColorProfile::Ansi256;
    return *colors >= 16 ? ColorProfile::Ansi16 : ColorProfile::Ansi8;
  }
  constexpr std::string_view k256 = "-256color";
  // Example: TERM "xterm-256color" with no terminfo entry and no COLORTERM gives Ansi256; plain
  // "xterm" gives Ansi16.
  if (term.size() >= k256.size() && term.substr(term.size() - k256.size()) == k256) {
    return ColorProfile::Ansi256;
  }
  return ColorProfile::Ansi16;
}

int Ansi256Index(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Rgb want{r, g, b};
  int ri = cubeStep(r), gi = cubeStep(g), bi = cubeStep(b);
  int cube = 16 + 36 * ri + 6 * gi + bi;
  int avg = (r + g + b) / 3;
  // Grey step from the channel mean: e.g. mean 128 gives (128-3)/10 = 12, index 244, value 128;
  // the cube candidate wins only when it is strictly nearer.
  int grey = avg > 238 ? 23 : (avg < 8 ? 0 : (avg - 3) / 10);
  if (grey > 23) grey = 23;
  int greyIndex = 232 + grey;
  return distance(want, paletteColor(greyIndex)) < distance(want, paletteColor(cube)) ? greyIndex
                                                                                      : cube;
}

int Ansi16Index(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return nearestBasic(Rgb{r, g, b}, 16);
}

int Ansi8Index(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return nearestBasic(Rgb{r, g, b}, 8);
}

void AppendReducedColors(std::string& out, std::string_view text, ColorProfile profile) {
  if (profile == ColorProfile::TrueColor) {
    out.append(text);
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t esc = text.find("\x1b[", i);
    if (esc == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, esc - i));
    std::size_t j = esc + 2;
    // Skips parameter bytes 0x30..0x3f, then intermediates 0x20..0x2f; the byte after them is
    // taken as the final byte.
    while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x30 &&
           static_cast<unsigned char>(text[j]) <= 0x3f) {
      ++j;
    }
    std::size_t paramsEnd = j;
    while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x20 &&
           static_cast<unsigned char>(text[j]) <= 0x2f) {
      ++j;
    }
    if (j >= text.size()) {  // cut short: nothing to interpret
      out.append(text.substr(esc));
      return;
    }
    std::size_t end = j + 1;
    SgrParams params;
    // Only an SGR with no intermediates and parsable parameters is rewritten; anything else is
    // copied whole.
    if (text[j] != 'm' || j != paramsEnd ||
        !parseParams(text.substr(esc + 2, paramsEnd - esc - 2), params)) {
      out.append(text.substr(esc, end - esc));
      i = end;
      continue;
    }
    std::size_t mark = out.size();
    out.append("\x1b[");
    // If every parameter was dropped, the "ESC [" already written is cut off again, removing the
    // sequence.
    if (rewriteParams(params, profile, out) == 0) {
      out.resize(mark);
    } else {
      out.push_back('m');
    }
    i = end;
  }
}

}  // namespace orvik::tui
