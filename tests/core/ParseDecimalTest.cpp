// Decimal parsing without from_chars (the WebAssembly build's library) must
// give what from_chars gives: value bits, end and error.
#include "core/TextFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>

namespace {

TEST(ParseDecimal, StrtodAgreesWithFromChars) {
    for (std::string_view text : {"440", "415.3", "-0.5", ".25", "7.", "0.1", "261.6255653005986", "1e3", "2.5E-2",
                                  "1e", "1e+", "-3e+2x", "1.5e400", "1e-400", "+1", "-", ".", "", "abc", "12.5.6",
                                  "00012.50", "1.0000000000000000000000001",
                                  "0.000000000000000000000000000000000000000000000000000000000000001",
                                  "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000"
                                  "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                  "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000000000000000000000000000"}) {
        // The two formats part at the exponent: for "1e3" fixed stops at offset 1 with the value
        // 1, while general reads on to offset 3 and gives 1000. In "1e" the exponent has no
        // digits, so general also ends at offset 1.
        for (std::chars_format format : {std::chars_format::fixed, std::chars_format::general}) {
            // from_chars leaves its output alone on an error. Starting both at -1 therefore also
            // checks that a refused text such as "+1", or an overflow such as "1.5e400", leaves
            // the caller's value untouched.
            double expected = -1.0, actual = -1.0;
            const auto want = std::from_chars(text.data(), text.data() + text.size(), expected, format);
            const auto got = lumo::core::parseDecimalByStrtod(text.data(), text.data() + text.size(), actual, format);
            const bool general = format == std::chars_format::general;
            EXPECT_EQ(got.ec, want.ec) << text << (general ? " general" : " fixed");
            EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data()) << text << (general ? " general" : " fixed");
            // Comparing bits leaves no room for a last-place rounding difference.
            EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected)) << text;
        }
    }
}

}  // namespace
