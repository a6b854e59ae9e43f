#pragma once
// The model as the terminal UI runtime runs it: Init, Update and View over
// one Model value. It ties the model to the view, so it lives here, where the
// program is put together, and neither of the two depends on the other's
// user.

#include <utility>

#include "monitor/model/changes_view.h"
#include "monitor/model/messages.h"
#include "monitor/model/model.h"
#include "monitor/model/update.h"
#include "monitor/view/view.h"
#include "tui/view.h"

namespace orvik::cli {

struct ProgramModel {
  using Msg = monitor::Msg;
  using Cmd = monitor::Cmd;

  monitor::Model model;

  Cmd Init() const { return monitor::Init(model); }

  // Moves the model into Update instead of copying it: the runtime replaces
  // this object with the returned one straight away, and a copy would cost a
  // duplicate of every collected series on every key press and tick.
  // The message is moved on too: a refresh result's points then move into the
  // model rather than being copied out of it.
  std::pair<ProgramModel, Cmd> Update(Msg msg) {
    auto [next, cmd] = monitor::Update(std::move(model), std::move(msg));
    return {ProgramModel{std::move(next)}, std::move(cmd)};
  }

  tui::View View() const { return monitor::DrawFrame(model); }

  // A burst of typed keys is one message: one edit of the filter input, or
  // the keys one after another, with one update around them and one frame.
  bool TakesTypedText() const { return true; }

  // Skipping the frames of messages that change nothing on screen (the
  // refresh timer) halves the frames of an idle monitor.
  bool ChangesView(const Msg& msg) const { return monitor::changesView(model, msg); }
};

}  // namespace orvik::cli
