#pragma once
// The checkpoint's basis set as the archive wants it: size-limited storage for atoms, shells,
// basis functions and primitives; shells turned into archive shell types with a pure flag and
// their coefficients moved into S, P, D and F columns; the primitive normalisation; and the
// switching map that reorders basis functions written in another program's function order.

#include "formats/checkpoint/checkpoint_data.hpp"

namespace qx {

// Each reservation returns 0 or its failure code (logged): atoms 2, shells 5, basis functions 5,
// primitives 7 for a count out of range; 4 when the storage cannot be had.
// reserveAtoms marks the first atomic number with kNoAtomicNumbers and zeroes the coordinates.
int reserveAtoms(CheckpointData& data, int n);
// Clears firstPrimitive over n entries.
int reserveShells(CheckpointData& data, int n);
// Zeroes both energy arrays; both coefficient matrices become all zero (they get their storage
// when their section arrives).
int reserveBasisFunctions(CheckpointData& data, int n);
// Zeroes the four coefficient columns; the exponents are kept.
int reservePrimitives(CheckpointData& data, int n);

// firstPrimitive of every shell (1-based): 1, then the running sum of primitivesPerShell.
void computeFirstPrimitives(CheckpointData& data);

// Archive shell type and pure flag of shell i, and the move of its coefficients into the column
// of its angular momentum. Run once per shell.
void convertShell(CheckpointData& data, int shell);

// Multiplies the four columns of every primitive by its Cartesian Gaussian norm. Stops at an
// exponent that is negative or not a number: logs it, sets noWavefunction and returns false.
// Skipped (true) when the checkpoint said its coefficients are normalized.
bool normalizeCoefficients(CheckpointData& data);

// The identity, or with pureSwitching the per-shell reordering. 0, or 1 when the shells do not
// add up to nBasis (logged).
int buildSwitchingMap(CheckpointData& data);

}  // namespace qx
