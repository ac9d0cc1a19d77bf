// What changed between the page shown last and the page now, row by row.
#include "platform/changed_rows.h"

#include <cstring>

#include "platform/page_pixels.h"

namespace kobi {

namespace {

uint64_t EightAt(const uint8_t* bytes) {
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
  return eight;
}

// Where two rows that differ first and last differ: their bytes eight at a
// time, then the pixel of the byte.
static_assert(kPageRowBytes % 8 == 0);

int FirstDifference(const uint8_t* a, const uint8_t* b) {
  int i = 0;
  while (i + 8 <= kPageRowBytes && EightAt(a + i) == EightAt(b + i)) i += 8;
  while (a[i] == b[i]) ++i;
  return 2 * i + (((a[i] ^ b[i]) & 0x0F) == 0 ? 1 : 0);
}

int LastDifference(const uint8_t* a, const uint8_t* b) {
  int i = kPageRowBytes;  // one past the bytes not yet looked at
  while (i >= 8 && EightAt(a + i - 8) == EightAt(b + i - 8)) i -= 8;
  while (a[i - 1] == b[i - 1]) --i;
  return 2 * (i - 1) + (((a[i - 1] ^ b[i - 1]) & 0xF0) != 0 ? 1 : 0);
}

}  // namespace

void CopyChangedRows(const uint8_t* now, uint8_t* kept, RowRange rows, std::vector<ScreenRegion>& regions) {
  bool in_run = false;
  for (int y = std::max(rows.first, 0); y <= std::min(rows.last, kScreenHeight - 1); ++y) {
    const uint8_t* row = PageRow(now, y);
    uint8_t* old = PageRow(kept, y);
    if (std::memcmp(row, old, kPageRowBytes) == 0) {
      in_run = false;
      continue;
    }
    const int first = FirstDifference(row, old), last = LastDifference(row, old);
    std::memcpy(old + first / 2, row + first / 2, static_cast<size_t>(last / 2 - first / 2 + 1));
    if (in_run) {
      ScreenRegion& run = regions.back();
      run.last_row = y;
      run.first_col = std::min(run.first_col, first);
      run.last_col = std::max(run.last_col, last);
    } else {
      regions.push_back({y, y, first, last});
      in_run = true;
    }
  }
}

}  // namespace kobi
