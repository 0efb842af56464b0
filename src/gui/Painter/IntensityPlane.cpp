/*
 * Allocates planes row by row and frees them by the same row count, which the table itself doesn't
 * store.
 */
#include "gui/Painter/IntensityPlane.h"

#include <algorithm>

IntensityPlane AllocPlane(int rows, int columns) {
  // A negative size would become huge once cast to size_t.
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  IntensityPlane plane = new std::int32_t*[std::size_t(rows)];
  for (int i = 0; i < rows; ++i) plane[i] = new std::int32_t[std::size_t(columns)];
  return plane;
}

void FreePlane(IntensityPlane plane, int rows) {
  if (!plane) return;
  for (int i = 0; i < rows; ++i) delete[] plane[i];
  delete[] plane;
}
