/*
 * Wraps the row-pointer plane that the filter and plane functions take, filling it on construction
 * and freeing it with the row count kept from then.
 */
#pragma once
// Intensity planes that free themselves, for tests.
#include <cstdint>
#include <vector>

#include "gui/Painter/IntensityPlane.h"

class OwnedPlane {
 public:
  OwnedPlane(int rows, int columns, std::int32_t fill = 0) : m_rows(rows), m_columns(columns) {
    m_plane = AllocPlane(rows, columns);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) m_plane[i][j] = fill;
    }
  }
  ~OwnedPlane() { FreePlane(m_plane, m_rows); }
  OwnedPlane(const OwnedPlane&) = delete;
  OwnedPlane& operator=(const OwnedPlane&) = delete;

  // Lends the plane; ownership stays here, so callers must neither free it nor keep it longer than
  // this object.
  IntensityPlane get() const { return m_plane; }
  std::int32_t* operator[](int row) const { return m_plane[row]; }
  int Rows() const { return m_rows; }
  int Columns() const { return m_columns; }
  std::vector<std::int32_t> Values() const {
    std::vector<std::int32_t> v;
    for (int i = 0; i < m_rows; ++i) v.insert(v.end(), m_plane[i], m_plane[i] + m_columns);
    return v;
  }

 private:
  IntensityPlane m_plane;
  int m_rows;
  int m_columns;
};
