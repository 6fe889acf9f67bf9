// Decimal parsing without from_chars (the WebAssembly build's library) must
// give what from_chars gives: value bits, end and error.
#include "core/TextFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>

namespace {

TEST(ParseFixed, StrtodAgreesWithFromChars) {
    for (std::string_view text : {"440", "415.3", "-0.5", ".25", "7.", "0.1", "261.6255653005986", "1e3", "+1", "-",
                                  ".", "", "abc", "12.5.6", "00012.50", "1.0000000000000000000000001",
                                  "0.000000000000000000000000000000000000000000000000000000000000001",
                                  "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000"
                                  "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                  "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000000000000000000000000000"}) {
        // No text in the list reads as -1, so a result still at -1 shows that a failed parse wrote
        // nothing, as from_chars promises.
        double expected = -1.0, actual = -1.0;
        // The parser under test takes no format, so the reference is pinned to fixed: "1e3" must
        // give 1 and end at offset 1, before the exponent.
        const auto want = std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        const auto got = lumo::core::parseFixedByStrtod(text.data(), text.data() + text.size(), actual);
        EXPECT_EQ(got.ec, want.ec) << text;
        // The end matters even when the value is right: "12.5.6" gives 12.5 and must stop at
        // offset 4, on the second point.
        EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data()) << text;
        EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected)) << text;
    }
}

}  // namespace
