#pragma once
// Small audio files made for a test, in a fresh folder removed afterwards.
#include <functional>
#include <string>
#include <vector>

namespace hosttest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    std::vector<std::string> list() const;  // names in the folder, sorted

private:
    std::string mPath;
};

// A sine of `hz` at amplitude 0.5 on every channel, as 32-bit float (or the
// given libsndfile format).
void writeSine(const std::string& path, double hz, double sampleRate, int channels, double seconds,
               int format = 0);
// A mono tone whose frequency and amplitude follow the given functions of
// time in seconds (the phase is carried, so the pitch glides), as 32-bit float.
using ToneShape = std::function<double(double seconds)>;
void writeTone(const std::string& path, double sampleRate, double seconds, const ToneShape& hz,
               const ToneShape& amplitude);
// Mono samples as 32-bit float.
void writeMono(const std::string& path, double sampleRate, const std::vector<float>& samples);
// Frames as planes, read back with libsndfile; empty when unreadable.
std::vector<std::vector<float>> readPlanes(const std::string& path, int* format = nullptr, int* rate = nullptr);
std::vector<std::string> listFolder(const std::string& path);  // sorted names
void writeText(const std::string& path, const std::string& text);
std::string readBytes(const std::string& path);  // "" when unreadable
bool exists(const std::string& path);

}  // namespace hosttest
