// The cat's head for the small sizes of the icon (16, 24 and 32 pixels),
// drawn pixel by pixel for each size: the title picture scaled down that far
// would be a blur.
#pragma once

#include <cstdint>
#include <vector>

namespace kobi {

// Whether there is a drawing of this size.
bool HasSmallCatIcon(int size);

// The drawing as size x size RGBA pixels, row by row, transparent around the
// head; empty when there is no drawing of that size.
std::vector<uint8_t> SmallCatIcon(int size);

}  // namespace kobi
