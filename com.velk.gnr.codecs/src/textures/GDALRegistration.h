#pragma once

// Registration of the GDAL texture decoders with an extension manager, counted per process.

#include "gnrx/ExtensionManager.h"

#include <memory>
#include <string>
#include <vector>

// Installs the process-wide GDAL error handler, registers the GDAL drivers when GDAL holds none
// (GDALDrivers.def) and hands one GDALDecoderFactory per qualifying
// driver to the manager, visiting the drivers last to first. Every call counts once.
void registerGDALTextureDecoders(gnrx::ExtensionManager& manager);

// Ends one registration; the last one destroys GDAL's driver manager when it holds drivers.
void unregisterGDALTextureDecoders();

// The short names of the drivers a decode may open: those with a factory, VRT excluded. A
// null-terminated list for GDALOpenEx; empty (no driver) before the first registration.
struct GDALAllowedDrivers {
    std::vector<std::string> names;
    std::vector<const char*> list; // names' texts, then null
};
std::shared_ptr<const GDALAllowedDrivers> gdalAllowedDecoderDrivers();
