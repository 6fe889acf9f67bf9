// lumo-tuner run as a child process on generated recordings.
//   BM_Program/<mode>: 360 s of 44.1 kHz stereo; "x_realtime" is seconds of
//     audio per second of wall time, "aim_x_realtime" the figure to reach.
//   BM_ProgramMemory/<mode>: ten hours of a held note streamed through
//     standard input; "peak_rss_mb" is the program's largest resident set.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kSpeedSeconds = 360;
constexpr int kSpeedRate = 44100;
constexpr double kMemorySeconds = 10 * 3600;
constexpr int kMemoryRate = 8000;  // memory grows per block, not per sample
constexpr double kAimRealTime = 500;
constexpr double kMemoryCeilingMB = 40;

const fs::path& scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "lumo-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { fs::remove_all(scratch()); });
        return fs::path(pattern);
    }();
    return folder;
}

// 360 s of a 445 Hz sine, 16-bit stereo, made once.
const std::string& speedRecording() {
    static const std::string path = [] {
        std::string file = (scratch() / "tone.wav").string();
        SF_INFO info{};
        info.samplerate = kSpeedRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        std::vector<float> frames(2 * kSpeedRate);
        for (int second = 0; second < int(kSpeedSeconds); ++second) {
            for (int i = 0; i < kSpeedRate; ++i) {
                const double t = double(second * kSpeedRate + i) / kSpeedRate;
                frames[2 * i] = frames[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 445.0 * t));
            }
            sf_writef_float(f, frames.data(), kSpeedRate);
        }
        sf_close(f);
        return file;
    }();
    return path;
}

struct Run {
    int status = -1;
    double peakMB = 0;
};

// Runs lumo-tuner with stdout to `out`; `feed`, when given, writes its
// standard input.
template <class Feed>
Run runTuner(const std::vector<std::string>& args, const std::string& out, Feed feed) {
    // A program that stops reading fails the feed's writes instead of killing us.
    ::signal(SIGPIPE, SIG_IGN);
    int input[2] = {-1, -1};
    if (::pipe(input) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {LUMO_TUNER_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, LUMO_TUNER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (spawned == 0) feed(input[1]);
    ::close(input[1]);
    if (spawned != 0) return {};
    int status = 0;
    struct rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, double(usage.ru_maxrss) / 1024.0};
}

void noInput(int) {}

std::vector<std::string> modeArgs(int mode, const fs::path& folder) {
    switch (mode) {
    case 1: return {"--json"};
    case 2: return {"--output", (folder / "out.flac").string()};
    case 3: return {"--png", (folder / "pictures").string(), "--every", "60", "--sheet", (folder / "sheet.png").string()};
    default: return {};
    }
}
const char* modeName(int mode) {
    static const char* const names[] = {"timeline", "json", "output", "pictures+sheet"};
    return names[mode];
}

void BM_Program(benchmark::State& state) {
    const std::string& recording = speedRecording();
    const fs::path folder = scratch() / ("speed-" + std::to_string(state.range(0)));
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<std::string> args = {"analyze"};
        for (const std::string& a : modeArgs(int(state.range(0)), folder)) args.push_back(a);
        args.push_back(recording);
        // --json goes to a file, as a user keeping it would.
        Run run = runTuner(args, (folder / "stdout").string(), noInput);
        if (run.status != 0) state.SkipWithError("lumo-tuner failed");
    }
    state.SetLabel(modeName(int(state.range(0))));
    state.counters["x_realtime"] = benchmark::Counter(kSpeedSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["aim_x_realtime"] = kAimRealTime;
}
BENCHMARK(BM_Program)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string littleEndian(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A 16-bit mono WAV of a held 440 Hz note, written as the program reads it.
void feedHeldNote(int fd) {
    const uint32_t frames = uint32_t(kMemorySeconds * kMemoryRate);
    std::string bytes = "RIFF" + littleEndian(36 + frames * 2, 4) + "WAVEfmt " + littleEndian(16, 4) +
                        littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(kMemoryRate, 4) +
                        littleEndian(kMemoryRate * 2, 4) + littleEndian(2, 2) + littleEndian(16, 2) + "data" +
                        littleEndian(frames * 2, 4);
    // The phase comes round every 50 s (22000 whole periods), which keeps
    // the argument of the sine small.
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = int16_t(std::lround(16000 * std::sin(2 * M_PI * 440.0 * double(i % 400000) / kMemoryRate)));
        bytes += littleEndian(uint16_t(v), 2);
        if (bytes.size() >= (1 << 16) || i + 1 == frames) {
            for (size_t done = 0; done < bytes.size();) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) return;
                done += size_t(n);
            }
            bytes.clear();
        }
    }
}

void BM_ProgramMemory(benchmark::State& state) {
    const fs::path folder = scratch() / ("memory-" + std::to_string(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<std::string> args = {"analyze"};
        for (const std::string& a : modeArgs(int(state.range(0)), folder)) args.push_back(a);
        args.push_back("-");
        Run run = runTuner(args, "/dev/null", feedHeldNote);
        if (run.status != 0) state.SkipWithError("lumo-tuner failed");
        peak = run.peakMB;
        fs::remove_all(folder);
    }
    state.SetLabel(modeName(int(state.range(0))));
    state.counters["peak_rss_mb"] = peak;
    state.counters["ceiling_mb"] = kMemoryCeilingMB;
    state.counters["audio_hours"] = kMemorySeconds / 3600;
}
// Each run takes a minute or more: once, whatever the repetitions asked.
BENCHMARK(BM_ProgramMemory)->DenseRange(0, 3)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
