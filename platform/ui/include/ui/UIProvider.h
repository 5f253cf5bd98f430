#pragma once

#include <filesystem>

// What the helper library asks of the desktop. Later parts of the library add dialogs, message
// boxes and the progress window; a host may install a provider of its own.
namespace ui {

enum class OpenResult {
    Opened,     // handed to the desktop's handler
    NotAFile,   // no existing regular local file of that name
    Unavailable // the desktop's handler cannot run
};

class UIProvider {
public:
    virtual ~UIProvider() = default;
    // Opens a local document with the desktop's handler for its kind.
    virtual OpenResult openDocument(const std::filesystem::path& file) = 0;
};

// The provider in use: the one installed last, else the default, which runs xdg-open.
UIProvider& provider();
// Installs a provider (not owned; null restores the default).
void setProvider(UIProvider* provider);

} // namespace ui
