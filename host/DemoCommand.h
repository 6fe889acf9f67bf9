#pragma once
#include <string>

// Renders a tone through the component at `componentPath`, mono at 44100 Hz and
// stereo at 48000 Hz, and prints the capture blocks. Answers the exit code.
int runDemo(const std::string& componentPath);
