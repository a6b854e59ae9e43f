#pragma once
// Limits on the text a reader keeps of one field. The state home is written
// by another program and may hold fields of any size; what the monitor keeps
// of them is bounded by what a screen can show, so that a huge field costs
// one bounded copy at read time and nothing after.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik {

// Bytes kept of a text field: more than any panel of any terminal shows,
// and more than the longest path the system can open.
inline constexpr std::size_t kMaxTextBytes = 4096;

// Bytes allowed for a field that holds a JSON document (tags, a run
// description). A document cannot be cut and stay a document: a longer one
// reads as the empty text.
inline constexpr std::size_t kMaxDocumentBytes = 65536;

// What ends a text that was cut, so that the cut shows wherever the end of
// the text is drawn.
inline constexpr std::string_view kCutMark = "…";

// The text itself when it has at most max bytes; otherwise its longest
// prefix of at most max bytes that ends on a UTF-8 character boundary,
// followed by kCutMark.
std::string CapText(std::string_view text, std::size_t max = kMaxTextBytes);

// The largest position <= at (at < text.size()) that does not fall inside a
// UTF-8 character: at most three bytes back, however invalid the text.
std::size_t CharBoundaryBefore(std::string_view text, std::size_t at);

// The text itself when it has at most max bytes, otherwise the empty text.
std::string_view CapDocument(std::string_view text, std::size_t max = kMaxDocumentBytes);

}  // namespace orvik
