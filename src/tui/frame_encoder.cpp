#include "tui/frame_encoder.h"

#include <cstdint>

#include "tui/escapes.h"
#include "tui/line_diff.h"
#include "tui/row_shift.h"

namespace orvik::tui {

namespace {

std::string_view mouseOn(MouseMode m) {
  switch (m) {
    case MouseMode::CellMotion:
      return "\x1b[?1002h\x1b[?1006h";
    case MouseMode::AllMotion:
      return "\x1b[?1003h\x1b[?1006h";
    case MouseMode::None:
      break;
  }
  return "";
}

std::string_view mouseOff(MouseMode m) {
  switch (m) {
    case MouseMode::CellMotion:
      return "\x1b[?1002l\x1b[?1006l";
    case MouseMode::AllMotion:
      return "\x1b[?1003l\x1b[?1006l";
    case MouseMode::None:
      break;
  }
  return "";
}

}  // namespace

FrameEncoder::FrameEncoder(ColorProfile profile, int height, bool scrollRegion)
    : profile_(profile), height_(height), scrollRegion_(scrollRegion) {}

void FrameEncoder::Resize(int height) {
  height_ = height;
  repaint_ = true;
}

void FrameEncoder::Invalidate() {
  altScreen_ = false;
  mouse_ = MouseMode::None;
  repaint_ = true;
}

void FrameEncoder::Encode(const View& view, std::string& out) {
  encodeModes(view, out);
  // The same text as last time: nothing to compare line by line.
  if (!repaint_ && view.content == content_) return;
  encodeLines(view.content, out);
  content_.assign(view.content);
}

void FrameEncoder::encodeModes(const View& view, std::string& out) {
  if (view.altScreen != altScreen_) {
    out.append(view.altScreen ? kAltScreenOn : kAltScreenOff);
    altScreen_ = view.altScreen;
    repaint_ = true;  // the other screen holds something else entirely
  }
  if (view.mouse != mouse_) {
    out.append(mouseOff(mouse_));
    out.append(mouseOn(view.mouse));
    mouse_ = view.mouse;
  }
}

void FrameEncoder::encodeLine(std::size_t row, std::string_view line) {
  std::string_view shown = line;
  if (profile_ != ColorProfile::TrueColor) {
    reduced_.clear();
    AppendReducedColors(reduced_, line, profile_);
    shown = reduced_;
  }
  if (lines_[row] == shown) return;
  // A line that changed in a few cells (a clock) gets just those cells; a
  // line drawn on an unknown row is erased, and its blank cells are skipped.
  if (!differ_.Append(body_, row, lines_[row], shown)) {
    AppendMoveTo(body_, row, 0);
    // Erase first: the old line's length in cells is unknown here, and
    // erasing after the text would take the last column of a full line.
    body_.append(kEraseLine);
    body_.append(shown);
    body_.append(kSgrReset);
  }
  lines_[row].assign(shown);
}

void FrameEncoder::encodeLines(std::string_view content, std::string& out) {
  body_.clear();
  if (repaint_) {
    repaint_ = false;
    body_.append(kSgrReset);
    body_.append(kClearScreen);
    for (auto& l : lines_) l.clear();
    for (auto& l : raw_) l.clear();
    differ_.Clear();
  }
  const std::size_t maxRows = height_ > 0 ? static_cast<std::size_t>(height_) : SIZE_MAX;
  next_.clear();
  for (std::size_t pos = 0; next_.size() < maxRows;) {
    const std::size_t nl = content.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? content.size() : nl;
    std::string_view line = content.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    next_.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  if (scrollRegion_) {
    if (const auto shift = FindRowShift(raw_, next_)) {
      AppendRowShift(body_, *shift);
      ApplyRowShift(raw_, *shift);
      ApplyRowShift(lines_, *shift);
      differ_.Shift(*shift);
    }
  }
  if (lines_.size() < next_.size()) {
    lines_.resize(next_.size());
    raw_.resize(next_.size());
  }
  for (std::size_t row = 0; row < next_.size(); ++row) {
    // A line as the view gave it last time is as drawn: not even its
    // colours need reducing again.
    if (lines_[row].empty() || raw_[row] != next_[row]) {
      encodeLine(row, next_[row]);
      raw_[row].assign(next_[row]);
    }
  }
  const std::size_t row = next_.size();
  for (std::size_t r = row; r < lines_.size(); ++r) {
    if (lines_[r].empty()) continue;
    AppendMoveTo(body_, r, 0);
    body_.append(kEraseLine);
    lines_[r].clear();
    raw_[r].clear();
  }
  if (body_.empty()) return;
  out.append(kSyncBegin);
  out.append(body_);
  out.append(kSyncEnd);
}

}  // namespace orvik::tui
