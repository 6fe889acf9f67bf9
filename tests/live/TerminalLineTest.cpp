// The terminal readout's line: the panel's note, cents and needle, and what a
// lock or an instrument adds, inside 80 columns.
#include <gtest/gtest.h>

#include "NamedCase.h"
#include "TerminalReadout.h"

namespace {

using lumo::host::PanelReading;

// Fills only the four panel texts; lock, partial and string keep their defaults, so a row built
// from this alone expects nothing after the frequency.
PanelReading shown(const char* note, const char* octave, const char* cents, const char* actual) {
    PanelReading r;
    r.note = note;
    r.octave = octave;
    r.cents = cents;
    r.actual = actual;
    return r;
}

// An aggregate with a base: the inner braces in each row, such as {"sharp"}, initialize NamedCase,
// then come reading and line in this order.
struct LineCase : lumo::test::NamedCase {
    PanelReading reading;
    std::string line;
};

// Takes a reading from shown(), since the lock's name is joined from its note and octave. Zeros
// stand for absent parts: partial 0 expects no "p", partialHz 0 no frequency after it, b 0 no "B".
PanelReading locked(PanelReading r, int partial, double partialHz, double b) {
    r.lock = r.note + r.octave;
    r.partial = partial;
    r.partialHz = partialHz;
    r.inharmonicity = b;
    return r;
}

PanelReading onString(PanelReading r, const char* string) {
    r.string = string;
    return r;
}

// The needle has 21 cells of 5 cents, centre at index 10: +19.6 lands 4 cells right, -3.0 one
// left, -2.0 rounds onto the centre mark and replaces it, -62.0 stops at the first cell.
const LineCase kLines[] = {
    {{"sharp"}, shown("A", "4", "+19.6", "445.0Hz"), "A4     +19.6 c  [          |   #      ]  445.0Hz"},
    {{"flatPastTheScale"}, shown("E", "2", "-62.0", "80.4Hz"), "E2     -62.0 c  [#         |          ]  80.4Hz"},
    {{"idle"}, shown("-", "", "--.-", "---.-Hz"), "-      --.- c  [          |          ]  ---.-Hz"},
    {{"lockedFundamental"}, locked(shown("A", "2", "+0.1", "110.0Hz"), 0, 0, 4.04e-4),
     "A2     +0.1 c  [          #          ]  110.0Hz  lock A2 B 4.0e-04"},
    {{"lockedPartial"}, locked(shown("A", "2", "+0.3", "110.0Hz"), 4, 442.514, 4.04e-4),
     "A2     +0.3 c  [          #          ]  110.0Hz  lock A2 p4 442.51Hz B 4.0e-04"},
    {{"lockedNotYetMeasured"}, locked(shown("C", "8", "-3.0", "4180.5Hz"), 2, 0, 0),
     "C8     -3.0 c  [         #|          ]  4180.5Hz  lock C8 p2"},
    {{"instrumentString"}, onString(shown("E", "2", "-2.0", "82.3Hz"), "E2"),
     "E2     -2.0 c  [          #          ]  82.3Hz  string E2"},
};

class TerminalLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TerminalLine, ShowsThePanelAndWhatTheLockAdds) {
    const std::string line = lumo::live::terminalLine(GetParam().reading);
    EXPECT_EQ(line, GetParam().line);
    // size() counts bytes, which equal columns while the expected lines are ASCII.
    EXPECT_LE(line.size(), 80u);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalLine, ::testing::ValuesIn(kLines), lumo::test::CaseName());

}  // namespace
