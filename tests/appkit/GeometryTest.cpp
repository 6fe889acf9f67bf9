// Rectangles as text: the point is the decimal separator whatever the locale.
#include "CommaLocale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(GeometryTest, RectTextUsesThePointUnderACommaLocale) {
    REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(NSStringFromRect(NSMakeRect(0.5, -1, 2.25, 1e-7)), "{{0.5, -1}, {2.25, 1e-07}}");
}

}  // namespace
