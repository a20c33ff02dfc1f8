#pragma once
// Bond orders from the companion module QxMin: a structure's single bonds (and its coordinates)
// go in, multiple bonds come out. The module is a library of its own, loaded on first use by
// full path from the plug-in's own folder.

#include <string>

#include "structure/structure_record.hpp"

namespace qx {

// Replaces the single bonds of r by the orders QxMin perceives; without the module the bonds
// stay single and "Warning, cannot calculate double bonds" is logged.
void perceiveBondOrders(StructureRecord& r);

// Loads QxMin from the plug-in's own folder and looks up its five entry points; true when all
// are there. Once loaded it stays loaded; after a failure the next call tries again.
bool loadBondOrderModule();

// Tests: load the module from this full path from now on (empty: the plug-in's folder), and
// forget a module loaded before (it stays mapped).
void setBondOrderModulePathForTesting(const std::string& path);

}  // namespace qx
