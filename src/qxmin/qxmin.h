/* The companion bond-order module's C interface. A caller creates a molecule, gives it its
   atoms (numbered from 1) and its single bonds, asks for the bond orders and frees it. All
   arguments are plain values, so the interface is the same on every platform and compiler. */
#ifndef QXMIN_QXMIN_H
#define QXMIN_QXMIN_H

#include "platform/export_macros.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A molecule for atoms numbered 1 .. atomSlots - 1 (atomSlots is the atom count + 1). flags and
   name are kept for the caller's diagnostics; reserved must be 0. Null when atomSlots is out of
   range or no storage is left. */
typedef void* (QX_CALL* CreateMmMoleculeFunction)(int atomSlots, int flags, const char* name, int reserved);
/* Sets atom number atom (1 .. atomSlots - 1): its atomic number and its x, y, z in angstrom
   (xyz may be null: no geometry). mmType and charge hints and reserved are not used. 0 on
   success, -1 when an argument is out of range. */
typedef int (QX_CALL* SetMmAtomFunction)(void* molecule, int atom, int atomicNumber, int mmType, int chargeHint,
                                         const double* xyz, int reserved);
/* Adds the next bond between two atom numbers. Every call takes one entry of the result, also
   a call that is refused (-1: an atom number out of range, an atom bonded to itself). */
typedef int (QX_CALL* SetMmBondFunction)(void* molecule, int first, int second, int order);
/* Writes one bond order (1, 2 or 3) per setMmBond call into orders, in call order, and nothing
   beyond: the caller's array needs room for that many entries. Returns the number of entries
   written, -1 for a null molecule or array. */
typedef int (QX_CALL* GenerateMultiBondsFunction)(void* molecule, int* orders, int reserved);
typedef void (QX_CALL* FreeMmMoleculeFunction)(void* molecule);

#ifdef QXMIN_BUILDING
QX_EXPORT void* QX_CALL createMmMolecule(int atomSlots, int flags, const char* name, int reserved);
QX_EXPORT int QX_CALL setMmAtom(void* molecule, int atom, int atomicNumber, int mmType, int chargeHint,
                                const double* xyz, int reserved);
QX_EXPORT int QX_CALL setMmBond(void* molecule, int first, int second, int order);
QX_EXPORT int QX_CALL generateMultiBonds(void* molecule, int* orders, int reserved);
QX_EXPORT void QX_CALL freeMmMolecule(void* molecule);
#endif

#ifdef __cplusplus
}
#endif

#endif
