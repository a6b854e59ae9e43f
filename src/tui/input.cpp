#include "tui/input.h"

#include <array>
#include <cstdint>

#include "base/hex.h"
#include "base/utf8.h"

namespace orvik::tui {

namespace {

// What a terminal in bracketed paste mode sends around a paste.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

struct NamedKey {
  const char* name;
  unsigned mods;
};

// C0 control bytes and what they are called. The letters are named by the
// lower-case letter with ctrl held; a few have names of their own.
constexpr std::array<NamedKey, 32> kControlKeys = {{
    {"@", kCtrl}, {"a", kCtrl}, {"b", kCtrl},     {"c", kCtrl}, {"d", kCtrl},  {"e", kCtrl},
    {"f", kCtrl}, {"g", kCtrl}, {"backspace", 0}, {"tab", 0},   {"j", kCtrl},  {"k", kCtrl},
    {"l", kCtrl}, {"enter", 0}, {"n", kCtrl},     {"o", kCtrl}, {"p", kCtrl},  {"q", kCtrl},
    {"r", kCtrl}, {"s", kCtrl}, {"t", kCtrl},     {"u", kCtrl}, {"v", kCtrl},  {"w", kCtrl},
    {"x", kCtrl}, {"y", kCtrl}, {"z", kCtrl},     {"esc", 0},   {"\\", kCtrl}, {"]", kCtrl},
    {"^", kCtrl}, {"_", kCtrl},
}};

struct FinalKey {
  char final;
  NamedKey key;
};

// CSI <mods> <final> and SS3 <final> keys.
constexpr std::array<FinalKey, 12> kFinalKeys = {{
    {'A', {"up", 0}},
    {'B', {"down", 0}},
    {'C', {"right", 0}},
    {'D', {"left", 0}},
    {'E', {"begin", 0}},
    {'F', {"end", 0}},
    {'H', {"home", 0}},
    {'P', {"f1", 0}},
    {'Q', {"f2", 0}},
    {'R', {"f3", 0}},
    {'S', {"f4", 0}},
    {'Z', {"tab", kShift}},
}};

struct TildeKey {
  int code;
  const char* name;
};

// CSI <code> ; <mods> ~ keys.
constexpr std::array<TildeKey, 28> kTildeKeys = {{
    {1, "home"}, {2, "insert"}, {3, "delete"}, {4, "end"},  {5, "pgup"}, {6, "pgdown"}, {7, "home"},
    {8, "end"},  {11, "f1"},    {12, "f2"},    {13, "f3"},  {14, "f4"},  {15, "f5"},    {17, "f6"},
    {18, "f7"},  {19, "f8"},    {20, "f9"},    {21, "f10"}, {23, "f11"}, {24, "f12"},   {25, "f13"},
    {26, "f14"}, {28, "f15"},   {29, "f16"},   {31, "f17"}, {32, "f18"}, {33, "f19"},   {34, "f20"},
}};

void emitKey(std::vector<InputEvent>& out, std::string_view name, unsigned mods) {
  std::string text;
  text.reserve(name.size() + 16);
  if (mods & kCtrl) text += "ctrl+";
  if (mods & kAlt) text += "alt+";
  if (mods & kShift) text += "shift+";
  if (mods & kMeta) text += "meta+";
  text += name;
  out.emplace_back(KeyMsg{std::move(text)});
}

// A typed character: its own text, except the space bar, which has a name.
void emitChar(std::vector<InputEvent>& out, std::string_view ch, unsigned mods) {
  if (ch == " ") {
    emitKey(out, "space", mods);
  } else if (mods == 0) {
    out.emplace_back(KeyMsg{std::string(ch)});
  } else {
    emitKey(out, ch, mods);
  }
}

void emitControl(std::vector<InputEvent>& out, unsigned char b, unsigned extraMods) {
  if (b == 0x7f) {
    emitKey(out, "backspace", extraMods);
    return;
  }
  const NamedKey& k = kControlKeys[b];
  emitKey(out, k.name, k.mods | extraMods);
}

// xterm's modifier parameter: 1 + a bit set of shift, alt, ctrl, meta.
unsigned modsFromParam(int p) {
  return p > 1 ? static_cast<unsigned>(p - 1) & 0xf : 0;
}

// Splits "n;n;n" into at most `max` numbers (missing ones are -1). False when
// the text holds anything but digits and separators, or too many numbers.
bool parseNumbers(std::string_view text, int* nums, int max, int& count) {
  count = 0;
  for (int i = 0; i < max; ++i) nums[i] = -1;
  if (text.empty()) return true;
  int cur = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      cur = (cur < 0 ? 0 : cur);
      if (cur < 1000000) cur = cur * 10 + (c - '0');
    } else if (c == ';') {
      if (count >= max) return false;
      nums[count++] = cur;
      cur = -1;
    } else {
      return false;
    }
  }
  if (count >= max) return false;
  nums[count++] = cur;
  return true;
}

// ESC [ < b ; x ; y (M|m)
void emitMouse(std::vector<InputEvent>& out, std::string_view params, char final) {
  int n[3];
  int count = 0;
  if (!parseNumbers(params, n, 3, count) || count != 3 || n[0] < 0 || n[1] < 1 || n[2] < 1) {
    return;
  }
  int b = n[0];
  MouseMsg m;
  m.x = n[1] - 1;
  m.y = n[2] - 1;
  m.shift = (b & 4) != 0;
  m.alt = (b & 8) != 0;
  m.ctrl = (b & 16) != 0;
  bool motion = (b & 32) != 0;
  int low = b & 3;
  if (b & 128) {
    m.button = MouseButton::Other;
  } else if (b & 64) {
    constexpr std::array<MouseButton, 4> wheel = {MouseButton::WheelUp, MouseButton::WheelDown,
                                                  MouseButton::WheelLeft, MouseButton::WheelRight};
    m.button = wheel[static_cast<std::size_t>(low)];
  } else {
    constexpr std::array<MouseButton, 4> buttons = {MouseButton::Left, MouseButton::Middle,
                                                    MouseButton::Right, MouseButton::None};
    m.button = buttons[static_cast<std::size_t>(low)];
  }
  if (final == 'm') {
    m.action = MouseAction::Release;
  } else if (motion) {
    m.action = MouseAction::Motion;
  } else {
    m.action = MouseAction::Press;
  }
  out.emplace_back(m);
}

void dispatchCsi(std::string_view seq, std::vector<InputEvent>& out) {
  // seq is ESC [ params intermediates final
  char final = seq.back();
  std::string_view body = seq.substr(2, seq.size() - 3);
  if (!body.empty() && body.front() == '<') {
    if (final == 'M' || final == 'm') emitMouse(out, body.substr(1), final);
    return;
  }
  if (!body.empty() && (body.front() == '=' || body.front() == '>' || body.front() == '?')) {
    return;  // replies to queries we do not make
  }
  int n[2];
  int count = 0;
  if (!parseNumbers(body, n, 2, count)) return;
  if (final == '~') {
    for (const auto& k : kTildeKeys) {
      if (k.code == n[0]) {
        emitKey(out, k.name, modsFromParam(n[1]));
        return;
      }
    }
    return;
  }
  for (const auto& k : kFinalKeys) {
    if (k.final == final) {
      emitKey(out, k.key.name, k.key.mods | modsFromParam(n[1]));
      return;
    }
  }
}

// 1 to 4 hex digits scaled to 0..255.
bool parseChannel(std::string_view hex, std::uint8_t& v) {
  if (hex.empty() || hex.size() > 4) return false;
  unsigned value = 0;
  for (char c : hex) {
    int d = HexDigitValue(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  unsigned max = (1u << (4 * hex.size())) - 1;
  v = static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  return true;
}

// "rgb:R/G/B" (or "rgba:R/G/B/A"), and "#RGB" with 1 to 4 digits a channel.
bool parseColorReply(std::string_view text, BackgroundColorMsg& c) {
  std::uint8_t* channels[3] = {&c.r, &c.g, &c.b};
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
    if (text.empty() || text.size() % 3 != 0 || text.size() > 12) return false;
    std::size_t w = text.size() / 3;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!parseChannel(text.substr(i * w, w), *channels[i])) return false;
    }
    return true;
  }
  std::size_t parts = 3;
  if (text.substr(0, 4) == "rgb:") {
    text.remove_prefix(4);
  } else if (text.substr(0, 5) == "rgba:") {
    text.remove_prefix(5);
    parts = 4;
  } else {
    return false;
  }
  for (std::size_t i = 0; i < parts; ++i) {
    std::size_t slash = text.find('/');
    bool last = i + 1 == parts;
    if (last != (slash == std::string_view::npos)) return false;
    std::string_view part = text.substr(0, slash);
    std::uint8_t ignored = 0;
    if (!parseChannel(part, i < 3 ? *channels[i] : ignored)) return false;
    if (!last) text.remove_prefix(slash + 1);
  }
  return true;
}

// seq is ESC <introducer> content (terminator not included).
void dispatchString(std::string_view seq, std::vector<InputEvent>& out) {
  if (seq.size() < 2 || seq[1] != ']') return;
  std::string_view content = seq.substr(2);
  if (content.substr(0, 3) != "11;") return;
  BackgroundColorMsg c;
  c.ok = parseColorReply(content.substr(3), c);
  if (!c.ok) c.r = c.g = c.b = 0;
  out.emplace_back(c);
}

// Only OSC is taken as a string report: the other string introducers (DCS,
// APC, PM, SOS) answer queries this decoder never makes, and treating them
// as strings would let alt+P and friends swallow the keys typed after them.
bool isIntroducerOfString(unsigned char b) {
  return b == ']';
}

// Number of continuation bytes after a UTF-8 lead byte; -1 for a byte that
// cannot start a character.
int utf8Continuations(unsigned char b) {
  if (b >= 0xc2 && b <= 0xdf) return 1;
  if (b >= 0xe0 && b <= 0xef) return 2;
  if (b >= 0xf0 && b <= 0xf4) return 3;
  return -1;
}

// The range allowed for the byte after a lead byte, which rules out overlong
// forms, surrogates and code points above U+10FFFF.
bool validSecondByte(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xe0:
      return b >= 0xa0 && b <= 0xbf;
    case 0xed:
      return b >= 0x80 && b <= 0x9f;
    case 0xf0:
      return b >= 0x90 && b <= 0xbf;
    case 0xf4:
      return b >= 0x80 && b <= 0x8f;
    default:
      return b >= 0x80 && b <= 0xbf;
  }
}

}  // namespace

std::string_view TypedCharacter(const KeyMsg& key) {
  const std::string_view k = key.text;
  if (k == "space") return " ";
  if (k.empty()) return {};
  const DecodedRune d = DecodeRune(k, 0);
  const char32_t r = d.rune;
  const bool printable = r != kInvalidRune && r >= 0x20 && r != 0x7f && !(r >= 0x80 && r < 0xa0);
  return d.size == k.size() && printable ? k : std::string_view{};
}

void InputDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out,
                        Clock::time_point now) {
  now_ = now;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // A byte that breaks a sequence is looked at again in the state the
    // break left behind; the ground state always consumes it.
    while (!step(b, out)) {
    }
  }
}

std::optional<InputDecoder::Clock::time_point> InputDecoder::FlushDeadline() const {
  if (state_ == State::Ground) return std::nullopt;
  if (state_ == State::Paste) return since_ + kPasteTimeout;
  bool inString = state_ == State::String || state_ == State::StringEscape;
  return since_ + (inString ? kStringTimeout : kEscapeTimeout);
}

void InputDecoder::Flush(std::vector<InputEvent>& out) {
  switch (state_) {
    case State::Escape:
      emitKey(out, "esc", 0);
      break;
    case State::Csi:
    case State::Ss3:
    case State::String:
      if (seq_.size() == 2) emitChar(out, seq_.substr(1), kAlt);
      break;
    case State::Paste:
      pasteText(kPasteEnd.substr(0, pasteMatch_));
      endPaste(out);
      break;
    default:
      break;
  }
  reset();
}

void InputDecoder::begin(State s, unsigned char b) {
  if (state_ == State::Ground) since_ = now_;
  state_ = s;
  seq_.push_back(static_cast<char>(b));
}

void InputDecoder::reset() {
  state_ = State::Ground;
  seq_.clear();
  utf8Need_ = 0;
  utf8Alt_ = false;
  overflow_ = false;
  paste_.clear();
  pasteMatch_ = 0;
}

bool InputDecoder::step(unsigned char b, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::Ground:
      return ground(b, out);
    case State::Utf8:
      return utf8(b, out);
    case State::Escape:
      return escape(b, out);
    case State::Csi:
    case State::CsiSkip:
      return csi(b, out);
    case State::Ss3:
      return ss3(b, out);
    case State::String:
    case State::StringEscape:
      return string(b, out);
    case State::Paste:
      paste(b, out);
      return true;
  }
  return true;
}

bool InputDecoder::ground(unsigned char b, std::vector<InputEvent>& out) {
  if (b == 0x1b) {
    begin(State::Escape, b);
  } else if (b < 0x20 || b == 0x7f) {
    emitControl(out, b, 0);
  } else if (b < 0x7f) {
    char ch = static_cast<char>(b);
    emitChar(out, std::string_view(&ch, 1), 0);
  } else if (int n = utf8Continuations(b); n > 0) {
    begin(State::Utf8, b);
    utf8Need_ = n;
    utf8Alt_ = false;
  }
  // Any other byte cannot start a character and is dropped.
  return true;
}

bool InputDecoder::utf8(unsigned char b, std::vector<InputEvent>& out) {
  std::size_t leadAt = utf8Alt_ ? 1 : 0;
  bool second = seq_.size() == leadAt + 1;
  bool ok = second ? validSecondByte(static_cast<unsigned char>(seq_[leadAt]), b)
                   : (b >= 0x80 && b <= 0xbf);
  if (!ok) {
    reset();  // the cut character is dropped; the byte starts afresh
    return false;
  }
  seq_.push_back(static_cast<char>(b));
  if (--utf8Need_ == 0) {
    emitChar(out, std::string_view(seq_).substr(leadAt), utf8Alt_ ? kAlt : 0);
    reset();
  }
  return true;
}

bool InputDecoder::escape(unsigned char b, std::vector<InputEvent>& out) {
  if (b == '[') {
    state_ = State::Csi;
    seq_.push_back('[');
  } else if (b == 'O') {
    state_ = State::Ss3;
    seq_.push_back('O');
  } else if (isIntroducerOfString(b)) {
    state_ = State::String;
    seq_.push_back(static_cast<char>(b));
  } else if (b == 0x1b) {
    // The first ESC was the escape key; the second may start a sequence.
    emitKey(out, "esc", 0);
    since_ = now_;
  } else if (b < 0x20 || b == 0x7f) {
    emitControl(out, b, kAlt);
    reset();
  } else if (b < 0x7f) {
    char ch = static_cast<char>(b);
    emitChar(out, std::string_view(&ch, 1), kAlt);
    reset();
  } else if (int n = utf8Continuations(b); n > 0) {
    state_ = State::Utf8;
    seq_.push_back(static_cast<char>(b));
    utf8Need_ = n;
    utf8Alt_ = true;
  } else {
    emitKey(out, "esc", 0);
    reset();
    return false;
  }
  return true;
}

bool InputDecoder::csi(unsigned char b, std::vector<InputEvent>& out) {
  bool param = b >= 0x30 && b <= 0x3f;
  bool intermediate = b >= 0x20 && b <= 0x2f;
  bool final = b >= 0x40 && b <= 0x7e;
  if (!param && !intermediate && !final) {
    // Broken: what came so far is swallowed, except a bare introducer, which
    // was the alt+[ key.
    if (state_ == State::Csi && seq_.size() == 2) emitChar(out, "[", kAlt);
    reset();
    return false;
  }
  if (state_ == State::CsiSkip) {
    if (final) reset();
    return true;
  }
  seq_.push_back(static_cast<char>(b));
  if (final && seq_ == kPasteStart) {
    reset();
    state_ = State::Paste;
    since_ = now_;
  } else if (final) {
    dispatchCsi(seq_, out);
    reset();
  } else if (seq_.size() >= kMaxCsi) {
    state_ = State::CsiSkip;
    seq_.clear();
  }
  return true;
}

bool InputDecoder::ss3(unsigned char b, std::vector<InputEvent>& out) {
  if (b >= 0x40 && b <= 0x7e) {
    for (const auto& k : kFinalKeys) {
      if (k.final == static_cast<char>(b) && k.final != 'Z' && k.final != 'E') {
        emitKey(out, k.key.name, k.key.mods);
        break;
      }
    }
    reset();
    return true;
  }
  emitChar(out, "O", kAlt);
  reset();
  return false;
}

bool InputDecoder::string(unsigned char b, std::vector<InputEvent>& out) {
  if (state_ == State::StringEscape) {
    if (b == '\\') {
      if (!overflow_) dispatchString(seq_, out);
      reset();
      return true;
    }
    // Not a terminator: the string is abandoned and this ESC starts over.
    reset();
    begin(State::Escape, 0x1b);
    return false;
  }
  if (b == 0x07) {
    if (!overflow_) dispatchString(seq_, out);
    reset();
    return true;
  }
  if (b == 0x1b) {
    state_ = State::StringEscape;
    return true;
  }
  if (b < 0x20) {
    reset();
    return false;
  }
  // An OSC report opens with a number and ';'. Anything else after ESC ]
  // was the alt+] key followed by typing.
  bool inNumber = seq_.find(';') == std::string::npos;
  if (inNumber && !(b >= '0' && b <= '9') && !(b == ';' && seq_.size() > 2)) {
    if (seq_.size() == 2) emitChar(out, "]", kAlt);
    reset();
    return false;
  }
  if (seq_.size() < kMaxString) {
    seq_.push_back(static_cast<char>(b));
  } else {
    overflow_ = true;
  }
  return true;
}

void InputDecoder::paste(unsigned char b, std::vector<InputEvent>& out) {
  // Every byte counts as activity: a long paste arriving in many reads is
  // not cut short by the time-out.
  since_ = now_;
  if (static_cast<char>(b) == kPasteEnd[pasteMatch_]) {
    if (++pasteMatch_ == kPasteEnd.size()) endPaste(out);
    return;
  }
  // The marker's bytes seen so far were text after all. Only its first byte
  // is ESC, so a mismatch can only restart the marker at an ESC.
  pasteText(kPasteEnd.substr(0, pasteMatch_));
  pasteMatch_ = 0;
  if (static_cast<char>(b) == kPasteEnd[0]) {
    pasteMatch_ = 1;
  } else {
    const char ch = static_cast<char>(b);
    pasteText(std::string_view(&ch, 1));
  }
}

void InputDecoder::pasteText(std::string_view text) {
  const std::size_t room = kMaxPaste - std::min(kMaxPaste, paste_.size());
  paste_.append(text.substr(0, room));
}

void InputDecoder::endPaste(std::vector<InputEvent>& out) {
  out.emplace_back(PasteMsg{std::move(paste_)});
  reset();
}

}  // namespace orvik::tui
