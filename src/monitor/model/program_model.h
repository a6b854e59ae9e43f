#pragma once
// The model as the terminal UI runtime runs it: Init, Update and View over
// one Model value. The runtime lives in the command line's program, which
// links the view library as well.

#include <utility>

#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "monitor/model/update.h"
#include "monitor/view/view.h"
#include "tui/view.h"

namespace orvik::monitor {

struct ProgramModel {
  using Msg = monitor::Msg;

  Model model;

  Cmd Init() const { return monitor::Init(model); }

  // Moves the model into Update instead of copying it: the runtime replaces
  // this object with the returned one straight away, and a copy would cost a
  // duplicate of every collected series on every key press and tick.
  std::pair<ProgramModel, Cmd> Update(const Msg& msg) {
    auto [next, cmd] = monitor::Update(std::move(model), msg);
    return {ProgramModel{std::move(next)}, std::move(cmd)};
  }

  tui::View View() const { return monitor::View(model); }
};

}  // namespace orvik::monitor
