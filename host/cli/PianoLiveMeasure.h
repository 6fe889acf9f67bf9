#pragma once
// `piano measure --live` on the terminal: each note reported as it is
// measured and put in the piano file at once, the note being held shown in
// place while stderr is a terminal.
// [main thread]
#include "Arguments.h"
#include "LiveSession.h"
#include "PianoMeasure.h"

#include <optional>
#include <string>
#include <vector>

namespace lumo::host {

// Listens with the stream options in `args` (their connect lists already in
// `stream`) until a signal or --seconds. A note measured again replaces its
// line, the latest measurement kept: the string may have been tuned since.
// With `output` the file (`file` with the notes measured in it) is written
// whole after every note, else printed at the end. Throws HostError: the
// interruption's (exit 128 + N) after writing, a lost stream's, or none heard.
int measurePianoLive(const Arguments& args, live::LiveOptions stream, const PianoMeasureOptions& options,
                     const std::optional<std::string>& output, std::vector<core::PianoNote> file);

}  // namespace lumo::host
