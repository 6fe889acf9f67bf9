// Rectangles as text: the point is the decimal separator whatever the locale.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace {

TEST(GeometryTest, RectTextUsesThePointUnderACommaLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no de_DE locale on this machine";
    }
    const std::string text = NSStringFromRect(NSMakeRect(0.5, -1, 2.25, 1e-7));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "{{0.5, -1}, {2.25, 1e-07}}");
}

}  // namespace
