// The digits the replay files, the frame logs and the screenshots' names are
// written with: the same characters as the printf conversions they replace,
// so that files written before read and compare as they did.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/digits.h"

namespace kobi {
namespace {

TEST(DigitsTest, HexWordIsPrintfsSixteenDigits) {
  for (uint64_t value : {uint64_t{0}, uint64_t{0xf}, uint64_t{0x40e1940116872b02}, uint64_t{0x7ff0000000000000},
                         uint64_t{0x0000000100000000}, std::numeric_limits<uint64_t>::max()}) {
    char expected[24];
    std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(value));
    EXPECT_EQ(HexWord(value), expected) << value;
  }
}

TEST(DigitsTest, ZeroPaddedIsPrintfsZeroFlag) {
  const long long values[] = {0, 7, 12, 999, 2027, 10000, 123456, -1, -5, -123, -99999,
                              std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
  for (int width : {0, 1, 2, 4, 6}) {
    for (long long value : values) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*lld", width, value);
      EXPECT_EQ(ZeroPadded(value, width), expected) << value << " in " << width;
    }
  }
}

}  // namespace
}  // namespace kobi
