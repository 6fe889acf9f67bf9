#pragma once
// Reading what a running `lumo-tuner live --json` printed.
#include "Child.h"
#include "MiniJson.h"

#include <unistd.h>

namespace livetest {

std::vector<hosttest::JsonValue> linesOfType(const std::vector<hosttest::JsonValue>& lines, const std::string& type);
// The block lines printed so far (a line still being written is left out).
std::vector<hosttest::JsonValue> blocksSoFar(const Child& live);
size_t lineCount(const std::string& text);
bool showsA4Plus19(const hosttest::JsonValue& block);
// Polls the blocks printed after this call, from the third on, for up to
// `seconds`, until one satisfies `want`.
template <class Want>
bool laterBlockShows(const Child& live, Want want, double seconds = 3) {
    const size_t before = blocksSoFar(live).size();
    for (int i = 0; i < int(seconds * 100); ++i) {
        ::usleep(10000);
        const auto blocks = blocksSoFar(live);
        for (size_t b = before + 3; b < blocks.size(); ++b)
            if (want(blocks[b])) return true;
    }
    return false;
}

}  // namespace livetest
