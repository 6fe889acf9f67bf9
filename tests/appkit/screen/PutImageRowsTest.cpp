// How many rows of the panel one PutImage request carries: the server states
// its largest request in 4-byte units, and a request holds its 24-byte header
// as well as the rows; never more than a megabyte, never less than a row.
#include "X11Connection.h"

#include <gtest/gtest.h>

namespace {

using appkit_internal::x11::Connection;

struct Case {
    uint32_t maxRequestUnits;
    int width;
    int rows;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.maxRequestUnits << " units, " << c.width << " px"; }

class PutImageRows : public ::testing::TestWithParam<Case> {};

TEST_P(PutImageRows, FillTheServersLargestRequest) {
    EXPECT_EQ(Connection::rowsPerPutImage(GetParam().maxRequestUnits, GetParam().width), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Table, PutImageRows,
                         ::testing::Values(Case{65535, 720, 91},         // no BIG-REQUESTS: 262140 bytes
                                           Case{65535, 5760, 11},        // the panel at scale 8
                                           Case{4194303, 720, 364},      // BIG-REQUESTS: the megabyte bounds it
                                           Case{4194303, 1, 262138},
                                           Case{8, 720, 1},              // smaller than a row: one row
                                           Case{0, 720, 1}, Case{65535, 0, 65529}));

}  // namespace
