/*
 * Checks whether TERM can host a full-screen display and wraps a pair of terminal descriptors.
 * Open refuses descriptors that are not terminals, and Enter saves the settings and switches to
 * raw mode. Leave writes the restore sequence and puts the saved settings back, and Size asks the
 * kernel for the window size. Enter arms the emergency restore in signals.cpp before changing
 * settings, and Leave disarms it.
 */
#include "tui/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tui/renderer.h"
#include "tui/signals.h"

namespace orvik::tui {

Status CheckTerminalType(const char* term) {
  if (term == nullptr)
    return Error("TERM is not set, so the terminal cannot show a full-screen display (set TERM)");
  const std::string_view type(term);
  if (type.empty())
    return Error("TERM is empty, so the terminal cannot show a full-screen display (set TERM)");
  if (type == "dumb")
    return Error("terminal \"dumb\" cannot show a full-screen display (set TERM)");
  return Status::Ok();
}

bool ConsoleFontType(const char* term) {
  if (term == nullptr) return false;
  const std::string_view type(term);
  // Matches "linux" and names such as "linux-16color", but not "linuxfoo".
  return type == "linux" || type.starts_with("linux-");
}

Result<Terminal> Terminal::Open(int inFd, int outFd) {
  if (!isatty(inFd)) return Error("standard input is not a terminal");
  if (!isatty(outFd)) return Error("standard output is not a terminal");
  return Terminal(inFd, outFd);
}

Status Terminal::Enter() {
  // Saved only when not entered, so a second Enter while entered re-applies raw mode without
  // overwriting the saved settings with raw ones.
  if (!entered_) {
    if (tcgetattr(inFd_, &saved_) != 0) {
      return Error(std::string("read terminal settings: ") + std::strerror(errno));
    }
  }
  struct termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // VMIN 1 with VTIME 0: a read blocks until at least one byte arrives.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Armed before tcsetattr, so a fatal signal can never find raw mode set with no restore
  // prepared.
  ArmEmergencyRestore(inFd_, outFd_, saved_);
  if (tcsetattr(inFd_, TCSAFLUSH, &raw) != 0) {
    DisarmEmergencyRestore();
    return Error(std::string("set raw mode: ") + std::strerror(errno));
  }
  entered_ = true;
  WriteAll(outFd_, kEnterSequence);
  return Status::Ok();
}

void Terminal::Leave() {
  if (!entered_) return;
  WriteAll(outFd_, kRestoreSequence);
  tcsetattr(inFd_, TCSAFLUSH, &saved_);
  DisarmEmergencyRestore();
  entered_ = false;
}

TerminalSize Terminal::Size() const {
  struct winsize ws {};
  // Output is asked first, then input; when both fail, or a dimension is zero, the size falls back
  // to 80x24.
  if ((ioctl(outFd_, TIOCGWINSZ, &ws) == 0 || ioctl(inFd_, TIOCGWINSZ, &ws) == 0) &&
      ws.ws_col > 0 && ws.ws_row > 0) {
    return {ws.ws_col, ws.ws_row};
  }
  return {80, 24};
}

}  // namespace orvik::tui
