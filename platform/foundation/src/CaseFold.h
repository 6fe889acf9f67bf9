#pragma once
// Simple case folding, the same in every locale: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic capitals map to their small letters.
// [pure]
namespace casefold {
char32_t fold(char32_t cp);
}
