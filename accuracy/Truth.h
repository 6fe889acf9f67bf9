// The true pitch of a held note, measured independently of every detector
// scored: each partial's frequency located as the peak of the Hann-windowed
// spectrum of the whole held part (about a second), combined as a weighted
// mean of f_k / k.
#pragma once
#include <vector>

namespace lumo::accuracy {

// `nominalHz`: the note asked for; partials are searched within 80 cents of
// its multiples. 0 when no partial stands out.
double measuredPitch(const std::vector<float>& audio, double rate, double startSeconds, double endSeconds,
                     double nominalHz);

}  // namespace lumo::accuracy
