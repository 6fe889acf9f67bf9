#include "Analysis.h"

#include "HostError.h"
#include "Interruption.h"
#include "SavedState.h"
#include "TunerSession.h"

#include <memory>

namespace lumo::host {
namespace {

// One slice of planar audio. The plane pointers are set in place rather than
// handed out in a new array for every piece rendered.
struct PlanarBuffer {
    PlanarBuffer(uint32_t channels, uint32_t frames)
        : storage(channels, std::vector<float>(frames)), planes(channels) {}
    // Valid until the next call.
    float* const* at(size_t offset) {
        for (size_t c = 0; c < storage.size(); ++c) planes[c] = storage[c].data() + offset;
        return planes.data();
    }
    std::vector<std::vector<float>> storage;
    std::vector<float*> planes;
};

}  // namespace

std::vector<uint32_t> slicePieces(uint64_t frame, uint32_t frames, uint32_t blockFrames) {
    std::vector<uint32_t> pieces;
    if (blockFrames == 0) return {frames};
    uint64_t end = frame + frames;
    uint64_t next = (frame / blockFrames + 1) * blockFrames;  // first completion after `frame`
    uint64_t start = frame;
    // Cut after every completion that has another one after it in this slice.
    while (next + blockFrames <= end) {
        pieces.push_back(uint32_t(next - start));
        start = next;
        next += blockFrames;
    }
    if (end > start) pieces.push_back(uint32_t(end - start));
    return pieces;
}

AnalysisSummary analyze(AudioSource& source, const AnalysisOptions& options,
                        const std::vector<AnalysisObserver*>& observers) {
    const AudioFormat& format = source.format();
    if (options.blockFrames == 0) throw HostError("the slice must hold at least one frame");
    Ref<NSDictionary> state;
    if (!options.statePath.empty()) state = readStateFile(options.statePath);

    SessionConfig config;
    config.bundlePath = options.bundlePath;
    config.sampleRate = format.sampleRate;
    config.channels = format.channels;
    config.maximumFrames = options.blockFrames;
    config.state = state.get();
    config.stateFile = options.statePath;
    TunerSession session(config);
    // Pixels are wanted only for pictures, and are painted for those alone.
    session.panel().window()->setDeferredPainting(options.deferPainting);
    // The unit stores whatever it is given; the host takes no value the unit
    // does not declare.
    if (state) checkParameterRanges(options.statePath, session.unit());

    bool menusPerBlock = false;
    for (AnalysisObserver* o : observers) menusPerBlock = menusPerBlock || o->wantsMenus();

    applyDisplay(session, options.display);
    applySettings(session, resolveSettings(options.settings, session.reader().read(0, true)));
    PanelReading panel = session.reader().read(0, true);

    std::unique_ptr<AudioFileWriter> writer;
    if (!options.outputPath.empty()) writer = std::make_unique<AudioFileWriter>(options.outputPath, format);
    for (AnalysisObserver* o : observers) o->started(format, session, panel);

    const double rate = format.sampleRate;
    const uint32_t captureFrames = session.unit().captureBlockFrames();
    PlanarBuffer input(format.channels, options.blockFrames), output(format.channels, options.blockFrames);
    uint64_t frame = 0;
    int64_t seenBlocks = panel.blocks;
    for (;;) {
        size_t got = source.read(input.at(0), options.blockFrames);
        // A read cut short by a signal looks like the end of the file.
        stopIfInterrupted();
        if (got == 0) break;
        size_t offset = 0;
        for (uint32_t piece : slicePieces(frame, uint32_t(got), captureFrames)) {
            session.unit().render(input.at(offset), output.at(offset), piece);
            frame += piece;
            offset += piece;
            session.pass(piece / rate);
            // The panel handles a block in the pass after the slice that
            // completed it; other passes need no look.
            if (frame / captureFrames == (frame - piece) / captureFrames) continue;
            // One reading, timed once its block is known: the panel's state
            // is read once per block.
            PanelReading reading = session.reader().read(0, menusPerBlock);
            if (reading.blocks > seenBlocks) {
                seenBlocks = reading.blocks;
                reading.t = double(uint64_t(reading.blocks + reading.dropped) * captureFrames) / rate;
                for (AnalysisObserver* o : observers) o->block(reading, session);
            }
        }
        if (writer) writer->write(output.at(0), got);
        for (AnalysisObserver* o : observers) o->progress(frame, format.frames);
    }

    AnalysisSummary summary;
    summary.format = format;
    summary.frames = frame;
    summary.seconds = double(frame) / rate;
    PanelReading last = session.reader().read(summary.seconds, true);
    summary.blocks = last.blocks;
    summary.dropped = last.dropped;
    for (AnalysisObserver* o : observers) o->finished(summary, session, last);

    if (!options.saveStatePath.empty()) saveStateFile(session.unit(), options.saveStatePath);
    if (writer) writer->commit();
    return summary;
}

}  // namespace lumo::host
