#pragma once

// The plug-in's factories in their fixed registration order, and the routine that hands them to
// an extension manager.

#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace codecs {

inline constexpr int VERSION_MAJOR = 2;
inline constexpr int VERSION_MINOR = 7;

// Makes a new factory on every call; the manager it is handed to owns it.
using FactoryMaker = gnrx::ExtensionFactory* (*)();
// Registers factories of its own with the manager (the raster texture decoders).
using RegistrationHook = void (*)(gnrx::ExtensionManager& manager);

// One row of the registration order: a factory maker or a hook. A row whose codec does not exist
// yet has neither and registers nothing; its place in the order stays.
struct FactoryRow {
    std::wstring_view factory; // the factory class, for reading the table
    FactoryMaker make = nullptr;
    RegistrationHook hook = nullptr;
};

inline constexpr std::size_t FACTORY_ROW_COUNT = 32;

const std::array<FactoryRow, FACTORY_ROW_COUNT>& factoryRows();

// Takes each row in turn: a maker's new factory goes to manager.addFactory, a hook runs with the
// manager. An exception ends the registration at the failing row and is logged as an error;
// the rows before it stay registered and nothing is thrown.
void registerFactoryRows(gnrx::ExtensionManager& manager, std::span<const FactoryRow> rows);

} // namespace codecs
