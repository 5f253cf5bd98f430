#pragma once

// The example host's picture: the block generated once more into the application codec that
// delivers render handles, drawn by the viewport renderer into an offscreen framebuffer and
// written as a PNG file.

#include "gnr/AttributeMap.h"
#include "gnr/InitialShape.h"

#include <filesystem>
#include <string>
#include <vector>

namespace example {

struct PictureSize {
    int width = 1280;
    int height = 800;
};

// Draws the shapes into `file` (a PNG of `size`, folders made as needed). Headless: without a
// display the drawing runs on an X server of its own (Xvfb). Empty on success, otherwise one
// sentence saying why no picture was drawn.
std::string drawPicture(const std::vector<const gnr::InitialShape*>& shapes, const gnr::AttributeMap& generateOptions,
                        const std::filesystem::path& file, PictureSize size = {});

} // namespace example
