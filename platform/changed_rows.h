// The regions of the page that changed since the page last shown.
#pragma once

#include <cstdint>
#include <vector>
#include "platform/platform.h"

namespace kobi {

// A rectangle of the screen, in screen pixels, both ends included.
struct ScreenRegion {
  int first_row = 0;
  int last_row = kScreenHeight - 1;
  int first_col = 0;
  int last_col = kScreenWidth - 1;
};

// Copies into `kept` (a page) what differs in `now` among `rows`, and appends a region
// for each run of changed rows, as wide as their changed columns.
void CopyChangedRows(const uint8_t* now, uint8_t* kept, RowRange rows, std::vector<ScreenRegion>& regions);

}  // namespace kobi
