#pragma once
// The commands of lumo-tuner. Each takes the arguments after its name and
// answers the exit code; failures are thrown as HostError.
// [main thread]
#include <string>
#include <vector>

namespace lumo::host {

using Args = std::vector<std::string>;

int runAnalyze(const Args& args);
int runDemo(const Args& args);
int runTemperaments(const Args& args);
int runLive(const Args& args);
int runPiano(const Args& args);

const char* mainHelp();
const char* analyzeHelp();
const char* demoHelp();
const char* temperamentsHelp();
const char* liveHelp();
const char* pianoHelp();

}  // namespace lumo::host
