#pragma once
// Where the program loop sends its views: the terminal, or for tests a
// recorder that keeps every view.

#include <string>
#include <string_view>
#include <vector>

#include "tui/color_profile.h"
#include "tui/frame_encoder.h"
#include "tui/view.h"

namespace orvik::tui {

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Shows the view; a view equal to what is shown costs nothing.
  virtual void Render(const View& view) = 0;
  // The window is now this size; the next view is drawn in full.
  virtual void Resize(int width, int height) = 0;
  // The screen was handed to someone else and taken back: nothing on it or
  // of its modes can be trusted; the next view is drawn in full.
  virtual void Invalidate() = 0;
  // Sends a control sequence (a query) to the terminal as it is.
  virtual void SendControl(std::string_view seq) = 0;
};

// Writes to a terminal's file descriptor through a FrameEncoder.
class TerminalRenderer : public Renderer {
 public:
  TerminalRenderer(int fd, ColorProfile profile, int height, bool scrollRegion);
  void Render(const View& view) override;
  void Resize(int width, int height) override;
  void Invalidate() override;
  void SendControl(std::string_view seq) override;

 private:
  int fd_;
  FrameEncoder encoder_;
  std::string out_;  // reused between frames
};

// Keeps everything it is given; for tests of the loop.
class RecordingRenderer : public Renderer {
 public:
  void Render(const View& view) override { views.push_back(view); }
  void Resize(int width, int height) override { sizes.push_back({width, height}); }
  void Invalidate() override { ++invalidations; }
  void SendControl(std::string_view seq) override { controls.emplace_back(seq); }

  struct Size {
    int width, height;
  };
  std::vector<View> views;
  std::vector<Size> sizes;
  std::vector<std::string> controls;
  int invalidations = 0;
};

// Writes all of `data` to `fd`, waiting out EINTR and EAGAIN; false when the
// descriptor fails (the terminal went away).
bool WriteAll(int fd, std::string_view data);

}  // namespace orvik::tui
