// A small program on the terminal runtime: a counter, a ticking clock, the
// last key and mouse event, the terminal's background colour, and a piece of
// background work. Keys: + and - count, w starts the work, n asks for a
// desktop notification, q or ctrl+c quit.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "tui/command.h"
#include "tui/message.h"
#include "tui/program.h"
#include "tui/view.h"

namespace tui = orvik::tui;

namespace {

// The time at which the runtime delivered the one-second tick.
struct ClockTick {
  std::chrono::system_clock::time_point at;
};

// The result of the background sum, sent back as a message when the task finishes.
struct WorkDone {
  long result = 0;
};

// Uses local time, unlike the UTC timestamps that the demo service writes.
std::string clockText(std::chrono::system_clock::time_point at) {
  std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

std::string buttonName(tui::MouseButton b) {
  switch (b) {
    case tui::MouseButton::Left:
      return "left";
    case tui::MouseButton::Middle:
      return "middle";
    case tui::MouseButton::Right:
      return "right";
    case tui::MouseButton::WheelUp:
      return "wheel up";
    case tui::MouseButton::WheelDown:
      return "wheel down";
    case tui::MouseButton::WheelLeft:
      return "wheel left";
    case tui::MouseButton::WheelRight:
      return "wheel right";
    case tui::MouseButton::Other:
      return "other";
    // None, and any value the switch does not list, falls through to "none".
    case tui::MouseButton::None:
      break;
  }
  return "none";
}

// A value the switch does not list gives an empty name.
std::string actionName(tui::MouseAction a) {
  switch (a) {
    case tui::MouseAction::Press:
      return "press";
    case tui::MouseAction::Release:
      return "release";
    case tui::MouseAction::Motion:
      return "motion";
  }
  return "";
}

// Two lowercase hex digits plus the terminator fit in buf: 255 gives "ff" and 7 gives "07".
std::string hexByte(std::uint8_t v) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02x", v);
  return buf;
}

// The program's model. Update never changes *this: it returns a changed copy together with the
// next command, and View renders whichever copy is current.
struct Counter {
  using Msg = tui::Msg<ClockTick, WorkDone>;
  using Cmd = tui::Cmd<Msg>;

  int count = 0;
  std::string lastKey = "(none)";
  std::string mouse = "(none)";
  std::string paste = "(none)";
  std::string clock = "--:--:--";
  std::string background = "unknown";
  std::string profile = "unknown";
  std::string work = "idle";
  int width = 0;
  int height = 0;
  int ticks = 0;

  // A tick fires once, after one second. The clock keeps running only because the ClockTick branch
  // of Update returns tick() again.
  static Cmd tick() {
    return Cmd::Tick(std::chrono::seconds(1),
                     [](std::chrono::system_clock::time_point at) { return Msg(ClockTick{at}); });
  }

  static Cmd startWork() {
    return Cmd::Task([] {
      long sum = 0;
      // Sums i % 7 over one million numbers: 142857 full cycles of 21, plus 1 for i = 1000000, so
      // the work line shows "done (2999998)".
      for (long i = 1; i <= 1000000; ++i) sum += i % 7;
      return Msg(WorkDone{sum});
    });
  }

  // Asks for the terminal's background colour and starts the first clock tick together.
  Cmd Init() const { return Cmd::Batch({Cmd::RequestBackgroundColor(), tick()}); }

  std::pair<Counter, Cmd> Update(const Msg& msg) const {
    Counter next = *this;
    Cmd cmd;
    if (const auto* key = std::get_if<tui::KeyMsg>(&msg)) {
      next.lastKey = key->Text();
      if (key->text == "q" || key->text == "ctrl+c") {
        cmd = Cmd::Quit();
      } else if (key->text == "+") {
        ++next.count;
      } else if (key->text == "-") {
        --next.count;
      } else if (key->text == "n") {
        // Uses count rather than next.count, which is the same value here because this key does
        // not change the count.
        cmd = Cmd::Notify("count is " + std::to_string(count));
      } else if (key->text == "w" && work != "running") {
        next.work = "running";
        cmd = startWork();
      }
    } else if (const auto* m = std::get_if<tui::MouseMsg>(&msg)) {
      next.mouse = actionName(m->action) + " " + buttonName(m->button) + " at " +
                   std::to_string(m->x) + "," + std::to_string(m->y);
    } else if (const auto* pasted = std::get_if<tui::PasteMsg>(&msg)) {
      next.paste = std::to_string(pasted->text.size()) + " bytes";
    } else if (const auto* t = std::get_if<ClockTick>(&msg)) {
      next.clock = clockText(t->at);
      ++next.ticks;
      cmd = tick();
    } else if (const auto* w = std::get_if<WorkDone>(&msg)) {
      next.work = "done (" + std::to_string(w->result) + ")";
    } else if (const auto* s = std::get_if<tui::WindowSizeMsg>(&msg)) {
      next.width = s->width;
      next.height = s->height;
    } else if (const auto* bg = std::get_if<tui::BackgroundColorMsg>(&msg)) {
      // A query with no reply shows "unknown"; a reply that could not be read shows "unreadable";
      // otherwise the colour shows as "#rrggbb".
      if (bg->unanswered) {
        next.background = "unknown";
      } else {
        next.background =
            bg->ok ? "#" + hexByte(bg->r) + hexByte(bg->g) + hexByte(bg->b) : "unreadable";
      }
    } else if (const auto* p = std::get_if<tui::ColorProfileMsg>(&msg)) {
      next.profile = std::string(tui::ColorProfileName(p->profile));
    }
    return {std::move(next), std::move(cmd)};
  }

  tui::View View() const {
    tui::View v;
    v.altScreen = true;
    v.mouse = tui::MouseMode::CellMotion;
    // The title uses a standard ANSI escape for bold text in a 24-bit foreground colour, then
    // resets all attributes.
    v.content = "\x1b[1;38;2;255;160;0mterminal runtime example\x1b[0m\n";
    v.content += "count: " + std::to_string(count) + "\n";
    v.content += "last key: " + lastKey + "\n";
    v.content += "mouse: " + mouse + "\n";
    v.content += "paste: " + paste + "\n";
    v.content += "clock: " + clock + " (" + std::to_string(ticks) + " ticks)\n";
    v.content += "size: " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    v.content += "background: " + background + "\n";
    v.content += "colours: " + profile + "\n";
    v.content += "work: " + work + "\n";
    // Dims the help line and restores normal intensity without clearing other attributes.
    v.content += "\x1b[2m+/- count, w work, n notify, q quit\x1b[22m";
    return v;
  }
};

}  // namespace

int main() {
  // On success, the result holds the last model that Update produced, so the final count is
  // printed after the terminal is released; on failure, the program exits with status 1.
  auto result = tui::RunProgram(Counter{});
  if (!result.ok()) {
    std::fprintf(stderr, "orvik-tui-example: %s\n", result.error().message().c_str());
    return 1;
  }
  std::printf("final count: %d\n", result->count);
  return 0;
}
