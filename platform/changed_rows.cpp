// What changed between the page shown last and the page now, row by row.
#include "platform/changed_rows.h"

#include <cstring>

namespace kobi {

namespace {

uint64_t EightAt(const uint8_t* pixels) {
  uint64_t eight = 0;
  std::memcpy(&eight, pixels, sizeof eight);
  return eight;
}

// Where two rows that differ first and last differ, eight pixels at a time.
int FirstDifference(const uint8_t* a, const uint8_t* b) {
  int x = 0;
  while (x + 8 <= kScreenWidth && EightAt(a + x) == EightAt(b + x)) x += 8;
  while (a[x] == b[x]) ++x;
  return x;
}

int LastDifference(const uint8_t* a, const uint8_t* b) {
  int x = kScreenWidth;  // one past the pixels not yet looked at
  while (x >= 8 && EightAt(a + x - 8) == EightAt(b + x - 8)) x -= 8;
  while (a[x - 1] == b[x - 1]) --x;
  return x - 1;
}

}  // namespace

void CopyChangedRows(const uint8_t* now, uint8_t* kept, RowRange rows, std::vector<ScreenRegion>& regions) {
  bool in_run = false;
  for (int y = std::max(rows.first, 0); y <= std::min(rows.last, kScreenHeight - 1); ++y) {
    const uint8_t* row = now + y * kScreenWidth;
    uint8_t* old = kept + y * kScreenWidth;
    if (std::memcmp(row, old, kScreenWidth) == 0) {
      in_run = false;
      continue;
    }
    const int first = FirstDifference(row, old), last = LastDifference(row, old);
    std::memcpy(old + first, row + first, static_cast<size_t>(last - first + 1));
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
