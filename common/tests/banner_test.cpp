// The banner is the first thing both programs print; its layout is fixed to the byte.
#include <gtest/gtest.h>

#include "common/banner.h"

namespace {

TEST(Banner, LayoutOfBothProducts)
{
    struct BannerCase {
        const char* product;
        const char* version;
        const char* expected;
    };
    const BannerCase cases[] = {
        {"ORVANE", "2.00.06 BETA",
         "\nORVANE Version 2.00.06 BETA  Free to copy and use, no warranty\n\t\tCompiled: Aug  7 1994\n\n"},
        {"VESKAR", "2.00.10 BETA",
         "\nVESKAR Version 2.00.10 BETA  Free to copy and use, no warranty\n\t\tCompiled: Aug  7 1994\n\n"},
    };
    for (const BannerCase& row : cases) {
        testing::internal::CaptureStdout();
        printBanner(row.product, row.version);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.expected) << row.product;
    }
}

}  // namespace
