#pragma once
// Turns the bytes a terminal sends into key, mouse and colour-report events.
// Incremental: bytes may arrive in chunks of any size, and a sequence cut
// between two chunks is completed by the next one.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/message.h"

namespace orvik::tui {

using InputEvent = std::variant<KeyMsg, MouseMsg, BackgroundColorMsg, PasteMsg>;

// The character a key press types: the key's text when that is one printable
// character, a space for "space"; empty for every named key ("up", "enter",
// "ctrl+c", "alt+x").
std::string_view TypedCharacter(const KeyMsg& key);

class InputDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a lone ESC (or a cut escape sequence) may wait for the rest
  // before it is taken as the escape key.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};
  // The same for a cut string report (OSC and the like), which terminals may
  // send in more than one write.
  static constexpr std::chrono::milliseconds kStringTimeout{500};
  // Longest CSI sequence and string report kept for interpretation; longer
  // ones are skipped to their end.
  static constexpr std::size_t kMaxCsi = 64;
  static constexpr std::size_t kMaxString = 512;
  // A bracketed paste whose end marker has not come after this long of
  // silence is delivered as it stands; its bytes never turn into keys.
  static constexpr std::chrono::milliseconds kPasteTimeout{500};
  // Bytes of a paste kept; the rest is read and dropped.
  static constexpr std::size_t kMaxPaste = 65536;

  // Decodes `bytes`, appending every completed event to `out`. `now` dates
  // the start of a sequence left incomplete, for FlushDeadline.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out, Clock::time_point now = {});

  // True while the bytes fed so far end inside a sequence.
  bool Pending() const { return state_ != State::Ground; }

  // When the incomplete sequence should be given up (see Flush); none when
  // nothing is pending. Measured from the sequence's first byte, so a steady
  // stream of further input cannot hold it open.
  std::optional<Clock::time_point> FlushDeadline() const;

  // Gives up on the incomplete sequence: a lone ESC becomes "esc", ESC
  // followed by one introducer byte becomes that byte with "alt+", a paste
  // without its end is delivered as it stands, anything longer and a cut
  // UTF-8 character are dropped.
  void Flush(std::vector<InputEvent>& out);

 private:
  enum class State { Ground, Utf8, Escape, Csi, CsiSkip, Ss3, String, StringEscape, Paste };

  // Handles one byte; false when the byte ended a broken sequence and must be
  // handled again from the ground state.
  bool step(unsigned char b, std::vector<InputEvent>& out);
  bool ground(unsigned char b, std::vector<InputEvent>& out);
  bool escape(unsigned char b, std::vector<InputEvent>& out);
  bool utf8(unsigned char b, std::vector<InputEvent>& out);
  bool csi(unsigned char b, std::vector<InputEvent>& out);
  bool ss3(unsigned char b, std::vector<InputEvent>& out);
  bool string(unsigned char b, std::vector<InputEvent>& out);
  void paste(unsigned char b, std::vector<InputEvent>& out);
  void pasteText(std::string_view text);
  void endPaste(std::vector<InputEvent>& out);
  void begin(State s, unsigned char b);
  void reset();

  State state_ = State::Ground;
  std::string seq_;  // the bytes of the sequence in progress
  int utf8Need_ = 0;
  bool utf8Alt_ = false;  // the character was preceded by ESC
  bool overflow_ = false;
  std::string paste_;           // the text of the paste in progress
  std::size_t pasteMatch_ = 0;  // bytes of the end marker seen so far
  Clock::time_point now_{};
  Clock::time_point since_{};
};

}  // namespace orvik::tui
