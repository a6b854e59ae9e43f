#pragma once
// What the log pane's follow mode keeps in the model.

namespace orvik::monitor {

struct LogFollow {
  // The user asked the open log pane to follow its job's log.
  bool on = false;
  // Log tail reads sent and not answered yet; a follow read is only sent
  // when this is 0, so at most one read is ever in flight.
  int reads = 0;
  // A read was wanted while another was in flight; it is sent as soon as
  // that one's answer arrives.
  bool due = false;
};

}  // namespace orvik::monitor
