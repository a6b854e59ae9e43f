#include "monitor/view/palettes.h"

#include <initializer_list>

namespace orvik::monitor {

namespace {

tui::Color hex(const char* h) {
  return tui::Color::Hex(h);
}

// Basic colour numbers.
constexpr int black = 0, red = 1, green = 2, yellow = 3, blue = 4, magenta = 5, cyan = 6, white = 7;

tui::Color basic(int index) {
  return tui::Color::Basic(index);
}

const tui::Color byDefault = tui::Color::TerminalDefault();

// The 24-bit job colours of one column of the slot table.
std::array<SlotColors, NumPaletteSlots> slotsOf(bool dark) {
  std::array<SlotColors, NumPaletteSlots> out{};
  for (int i = 0; i < NumPaletteSlots; ++i)
    out[static_cast<std::size_t>(i)] = {slotColor(i, dark), {}};
  return out;
}

// Slots past the distinct ones repeat them from the first.
std::array<SlotColors, NumPaletteSlots> repeating(std::initializer_list<SlotColors> distinct) {
  std::array<SlotColors, NumPaletteSlots> out{};
  const std::size_t n = distinct.size();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = distinct.begin()[i % n];
  return out;
}

// The status colours of the light background, which the header's counts
// keep on a dark one too.
StatusColors lightStatus() {
  return {hex("#e34948"), hex("#008300"), hex("#d95926"),
          hex("#b07400"), hex("#2a78d6"), hex("#8b8b8b")};
}

Palette trueColor(bool dark) {
  Palette p;
  p.border = hex("#8b8b8b");
  p.title = hex(dark ? "#c9c9c9" : "#3a3a3a");
  p.mark = markerColor(dark);
  p.statusLineFg = hex(dark ? "#e8eaed" : "#20242a");
  p.statusLineBg = hex(dark ? "#3a3f45" : "#dfe3e8");
  p.selectedFg = hex("#171717");
  p.selectedBg = hex("#FCBC32");
  p.badges = lightStatus();
  p.status = p.badges;
  if (dark) {
    p.status.failed = hex("#e66767");
    p.status.cancelled = hex("#c98500");
    p.status.completed = hex("#3987e5");
  }
  p.attention = hex("#e34948");
  p.matchFg = hex("#000000");
  p.currentMatchBg = hex("#3987e5");
  p.matchBg = hex("#eda100");
  p.slots = slotsOf(dark);
  return p;
}

// Mid-tones of the light palette's hues: each reads at 4.5:1 or better on
// black and on white alike, so nothing depends on a background that is
// not known. Frames and the text in them are the terminal's foreground: a
// mid-tone grey made faint would not read on black.
Palette unknownTrueColor() {
  Palette p = trueColor(false);
  p.border = byDefault;
  p.title = byDefault;
  p.mark = byDefault;
  p.status = {hex("#d14242"), hex("#008a00"), hex("#c65122"),
              hex("#a26a00"), hex("#2975d2"), hex("#757575")};
  p.badges = p.status;
  p.attention = p.status.failed;
  p.slots = repeating({{hex("#2975d2"), {}},
                       {hex("#14855e"), {}},
                       {hex("#a26a00"), {}},
                       {hex("#008a00"), {}},
                       {hex("#725bfa"), {}},
                       {hex("#d14242"), {}},
                       {hex("#c44a76"), {}},
                       {hex("#c65122"), {}}});
  return p;
}

// A terminal of 8 or 16 colours: text in its own foreground, faint text
// through the faint attribute, and only those of its colours that read on
// the background; a job colour that would not reads as the terminal's
// foreground or black on a colour of its own. Bold is left out of the
// selection, since many terminals show bold black as grey.
Palette basicColors(Theme theme) {
  Palette p;
  p.border = byDefault;
  p.title = byDefault;
  p.mark = byDefault;
  p.statusLineFg = basic(black);
  p.statusLineBg = basic(white);
  p.selectedFg = basic(black);
  p.selectedBg = basic(yellow);
  p.selectedBold = false;
  p.matchFg = basic(black);
  p.currentMatchBg = basic(cyan);
  p.matchBg = basic(yellow);
  p.distinctSlots = 6;
  const SlotColors onBlue{basic(white), basic(blue)};
  const SlotColors onGreen{basic(black), basic(green)};
  const SlotColors onCyan{basic(black), basic(cyan)};
  const SlotColors onYellow{basic(black), basic(yellow)};
  if (theme.unknown) {
    // Red and magenta read on black and on white; the rest carry their
    // own background.
    p.status = {basic(red), basic(magenta), basic(red), byDefault, byDefault, byDefault};
    p.slots =
        repeating({{basic(magenta), {}}, {basic(red), {}}, onGreen, onCyan, onYellow, onBlue});
  } else if (theme.dark) {
    // Blue is too dark to read on black.
    p.status = {basic(red), basic(green), basic(magenta), basic(yellow), basic(cyan), byDefault};
    p.slots = repeating({{basic(green), {}},
                         {basic(yellow), {}},
                         {basic(cyan), {}},
                         {basic(magenta), {}},
                         {basic(red), {}},
                         onBlue});
  } else {
    // Green, yellow and cyan are too light to read on white.
    p.status = {basic(red), basic(blue), basic(magenta), basic(magenta), byDefault, byDefault};
    p.slots = repeating(
        {{basic(red), {}}, {basic(blue), {}}, {basic(magenta), {}}, onGreen, onCyan, onYellow});
  }
  p.badges = p.status;
  p.attention = p.status.failed;
  return p;
}

}  // namespace

const Palette& paletteOf(Theme theme) {
  static const Palette dark = trueColor(true), light = trueColor(false),
                       unknown = unknownTrueColor(), basicDark = basicColors(Theme(true)),
                       basicLight = basicColors(Theme(false)),
                       basicUnknown = basicColors(Theme::Unknown());
  if (theme.basic) {
    if (theme.unknown) return basicUnknown;
    return theme.dark ? basicDark : basicLight;
  }
  if (theme.unknown) return unknown;
  return theme.dark ? dark : light;
}

}  // namespace orvik::monitor
