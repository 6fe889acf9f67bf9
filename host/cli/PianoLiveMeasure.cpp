#include "PianoLiveMeasure.h"

#include "AudioOptions.h"
#include "HostError.h"
#include "Interruption.h"
#include "OutputFile.h"
#include "PianoListening.h"
#include "ProgressBar.h"

#include "core/NoteLock.h"
#include "core/PianoReadout.h"

#include <cstdio>

namespace lumo::host {
namespace {

// The note being held, redrawn in place on a terminal.
class HeldLine {
public:
    HeldLine() : mTerminal(ProgressBar::stderrIsTerminal()) {}
    void show(int32_t note, double seconds) {
        if (!mTerminal) return;
        if (note == 0) return clear();
        std::fprintf(stderr, "\r  %s: %.1f of %.1f s heard\x1b[K", core::noteName(note).c_str(), seconds,
                     core::kPianoHistorySeconds);
        mShown = true;
    }
    void clear() {
        if (mShown) std::fputs("\r\x1b[K", stderr);
        mShown = false;
    }

private:
    bool mTerminal;
    bool mShown = false;
};

}  // namespace

int measurePianoLive(const Arguments& args, live::LiveOptions stream, const PianoMeasureOptions& options,
                     const std::optional<std::string>& output, std::vector<core::PianoNote> file) {
    audioOptions(args, stream);
    HeldLine held;
    std::size_t measured = 0;
    live::PianoListenEvents events;
    events.listening = [&](const char* audio, double rate) {
        std::fprintf(stderr, "listening on %s at %.0f Hz: play each note and hold it a second; Ctrl+C ends\n", audio,
                     rate);
    };
    events.taken = [&](const MeasuredNote& n) {
        file = mergePianoNotes(std::move(file), {n});
        ++measured;
        if (output) writeOutputFile(*output, core::formatPianoFile(file));
        held.clear();
        std::fprintf(stderr, "%s\n", measuredNoteLine(n).c_str());
    };
    events.held = [&](int32_t note, double seconds) { held.show(note, seconds); };
    events.notice = [&](const std::string& line) {
        held.clear();
        std::fprintf(stderr, "lumo-tuner: %s\n", line.c_str());
    };
    auto print = [&] {
        if (!output && measured > 0) std::fputs(core::formatPianoFile(file).c_str(), stdout);
    };
    int signal = 0;
    try {
        signal = live::listenForPianoNotes(stream, options, events);
    } catch (const HostError&) {
        held.clear();
        print();
        throw;
    }
    held.clear();
    if (measured == 0) {
        if (signal) throw interruptionError(signal, "no note was measured, nothing written");
        throw HostError("no held piano note heard");
    }
    print();
    std::fprintf(stderr, "%zu note%s measured", measured, measured == 1 ? "" : "s");
    if (output) std::fprintf(stderr, "; %s holds %zu", output->c_str(), file.size());
    std::fputc('\n', stderr);
    if (signal) throw interruptionError(signal, output ? "the piano file is written" : "the piano file is printed");
    return kExitOk;
}

}  // namespace lumo::host
