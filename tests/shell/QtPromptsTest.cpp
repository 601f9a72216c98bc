#include "shell/QtPrompts.h"

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* filter;
    const char* suffix;
};

class SuffixOfNameFilter : public testing::TestWithParam<FilterCase> {};

// A name typed without a suffix is written in the format of the filter the user chose.
TEST_P(SuffixOfNameFilter, IsTheFiltersFirstPatternOrTheFallback) {
    EXPECT_EQ(suffixOfNameFilter(GetParam().filter, "csv"), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SuffixOfNameFilter,
    testing::Values(FilterCase{"JCAMP-DX spectrum (*.jdx *.dx *.jcamp)", "jdx"},
                    FilterCase{"CSV table (*.csv)", "csv"}, FilterCase{"SVG image (*.svg)", "svg"},
                    FilterCase{"Data Files [*.txt] (*.txt)", "txt"},
                    FilterCase{"All files (*)", "csv"}, FilterCase{"", "csv"}));

} // namespace
