#pragma once
// Intensity planes: tables of signed 32-bit values (grey levels, glow levels,
// kernel weights) held as a table of row pointers, each row its own array, and
// addressed as plane[row][column]. Whoever allocates a plane frees it.
#include <cstdint>

using IntensityPlane = std::int32_t**;

// A plane of `rows` x `columns` values, undefined until written.
IntensityPlane AllocPlane(int rows, int columns);
// Releases every row of the plane and then its row table.
void FreePlane(IntensityPlane plane, int rows);
