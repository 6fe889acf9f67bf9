// The live window's piano keys, as the panel's reading decides them.
#include "PianoKeys.h"

#include <gtest/gtest.h>

namespace lumo::host {
namespace {

// Sets just the four texts the cases vary; the rest of the reading keeps its defaults. An empty
// `lock` means no note is locked.
PanelReading showing(const char* note, const char* accidental, const char* octave, const char* lock) {
    PanelReading r;
    r.note = note, r.accidental = accidental, r.octave = octave, r.lock = lock;
    return r;
}

TEST(PianoKeys, LockMoveAndPartialAsTheReadingAllows) {
    struct Case {
        const char* key;
        PanelReading reading;
        // Empty when the key must do nothing. A move counts from the locked note and not from the
        // one shown: with A4 on the panel and C4 locked, "[" gives B3, a semitone below the lock.
        // Flats and sharps come as symbols in the reading but leave as "b" and "#" in the action.
        std::optional<PanelAction> action;
    } cases[] = {
        {"l", showing("B", "\u266d", "3", ""), PanelAction{"setLock:", "Bb3"}},
        {"L", showing("F", "\u266f", "1", ""), PanelAction{"setLock:", "F#1"}},
        {"l", showing("A", "", "4", "A4"), PanelAction{"setLock:", ""}},  // locked: unlocks
        {"l", showing("", "", "", ""), std::nullopt},                     // nothing shown to lock
        {"]", showing("A", "", "4", "A4"), PanelAction{"setLock:", "Bb4"}},
        {"[", showing("A", "", "4", "C4"), PanelAction{"setLock:", "B3"}},
        {"[", showing("A", "", "0", "A0"), std::nullopt},  // no key below A0
        {"]", showing("C", "", "8", "C8"), std::nullopt},
        {"]", showing("A", "", "4", ""), std::nullopt},    // nothing locked to move
        {"4", showing("A", "", "2", "A2"), PanelAction{"setPartial:", "4"}},
        {"0", showing("A", "", "2", "A2"), PanelAction{"setPartial:", "0"}},
        {"4", showing("A", "", "2", ""), std::nullopt},
        {"x", showing("A", "", "2", "A2"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PanelAction> got = pianoKeyAction(c.key, c.reading);
        // Stops the test on a mismatch, so when `got` holds an action the case holds one too and
        // both can be dereferenced below.
        ASSERT_EQ(got.has_value(), c.action.has_value()) << c.key << " " << c.reading.lock;
        if (got) {
            EXPECT_EQ(got->selector, c.action->selector) << c.key;
            EXPECT_EQ(got->value, c.action->value) << c.key;
        }
    }
}

}  // namespace
}  // namespace lumo::host
