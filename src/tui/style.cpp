#include "tui/style.h"

#include <string_view>

#include "tui/escapes.h"
#include "tui/width.h"

namespace orvik::tui {

Style Style::Bold(bool on) const {
  Style s = *this;
  s.bold_ = on;
  s.rebuildPrefix();
  return s;
}

Style Style::Faint(bool on) const {
  Style s = *this;
  s.faint_ = on;
  s.rebuildPrefix();
  return s;
}

Style Style::Foreground(Color c) const {
  Style s = *this;
  s.fg_ = c;
  s.rebuildPrefix();
  return s;
}

Style Style::Background(Color c) const {
  Style s = *this;
  s.bg_ = c;
  s.rebuildPrefix();
  return s;
}

Style Style::MaxWidth(int w) const {
  Style s = *this;
  s.maxWidth_ = w < 0 ? -1 : w;
  return s;
}

namespace {

// ESC[<kind>;2;r;g;bm: a 24-bit colour, built by hand since styles are made
// anew for every frame.
void appendRgb(std::string& out, std::string_view kind, Color c) {
  out += "\x1b[";
  out += kind;
  out += ";2;";
  AppendDecimal(out, c.r);
  out.push_back(';');
  AppendDecimal(out, c.g);
  out.push_back(';');
  AppendDecimal(out, c.b);
  out.push_back('m');
}

// ESC[<n>m for a basic colour: 30-37 and 90-97 set the foreground, 40-47
// and 100-107 the background.
void appendBasic(std::string& out, bool foreground, int index) {
  out += "\x1b[";
  AppendDecimal(
      out, static_cast<std::size_t>((foreground ? 30 : 40) + (index < 8 ? index : 52 + index)));
  out.push_back('m');
}

}  // namespace

void Style::rebuildPrefix() {
  // One sequence per attribute: the renderer downstream rewrites colour
  // sequences for the terminal's colour profile and expects them whole.
  prefix_.clear();
  if (bold_) prefix_ += "\x1b[1m";
  if (faint_) prefix_ += "\x1b[2m";
  if (fg_.terminalDefault) {
    prefix_ += "\x1b[39m";
  } else if (fg_.basic >= 0) {
    appendBasic(prefix_, true, fg_.basic);
  } else if (fg_.set) {
    appendRgb(prefix_, "38", fg_);
  }
  if (bg_.terminalDefault) {
    prefix_ += "\x1b[49m";
  } else if (bg_.basic >= 0) {
    appendBasic(prefix_, false, bg_.basic);
  } else if (bg_.set) {
    appendRgb(prefix_, "48", bg_);
  }
}

void Style::renderLine(std::string& out, std::string_view line) const {
  if (line.empty()) return;
  if (line.find(kEsc) == std::string_view::npos) {
    out += prefix_;
    out += line;
    out += kSgrReset;
    return;
  }
  // Inner styled pieces end in a reset, which would also drop this style for
  // the rest of the line: put it back after every reset. The re-opening is
  // deferred to the next piece of text so a reset at the end of the line
  // does not cost an empty re-open and a second reset.
  out += prefix_;
  bool reopen = false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t esc = line.find(kEsc, pos);
    const std::size_t textEnd = esc == std::string_view::npos ? line.size() : esc;
    if (textEnd > pos) {
      if (reopen) out += prefix_;
      reopen = false;
      out.append(line.substr(pos, textEnd - pos));
    }
    if (esc == std::string_view::npos) break;
    const std::size_t len = EscapeLength(line, esc);
    const std::string_view seq = line.substr(esc, len);
    pos = esc + len;
    switch (ClassifySgr(seq)) {
      case SgrKind::Reset:
        out += kSgrReset;
        reopen = true;
        break;
      case SgrKind::ResetThenMore:
        // ESC[0;1m: reset, put this style back, then apply the inner rest so
        // it wins over the outer style.
        out += kSgrReset;
        out += prefix_;
        reopen = false;
        out += "\x1b[";
        out.append(seq.substr(seq.find(';') + 1));
        break;
      case SgrKind::Other:
      case SgrKind::NotSgr:
        if (reopen) out += prefix_;
        reopen = false;
        out.append(seq);
        break;
    }
  }
  if (!reopen) out += kSgrReset;
}

std::string Style::Render(std::string_view text) const {
  std::string out;
  if (!prefix_.empty() || maxWidth_ >= 0) out.reserve(text.size() + 16);
  RenderTo(out, text);
  return out;
}

void Style::RenderTo(std::string& out, std::string_view text) const {
  std::string expanded;
  if (text.find('\t') != std::string_view::npos) {
    expanded = ExpandTabs(text);
    text = expanded;
  }
  const bool cut = maxWidth_ >= 0;
  if (prefix_.empty() && !cut) {
    out += text;
    return;
  }

  std::string cutLine;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (prefix_.empty()) {
      AppendCutLine(out, line, maxWidth_);  // cut is set: an unstyled style returned above
    } else {
      if (cut) {
        cutLine.clear();
        AppendCutLine(cutLine, line, maxWidth_);
        line = cutLine;
      }
      renderLine(out, line);
    }
    if (nl == std::string_view::npos) break;
    out.push_back('\n');
    start = nl + 1;
  }
}

}  // namespace orvik::tui
