#pragma once

// The runtime started on the codecs plug-in (GNR_CODECS_PLUGIN) for a bench's lifetime; `handle`
// is null when it did not start.
#include "gnr/API.h"

#include <filesystem>
#include <string>

namespace bench {

struct CodecsRuntime {
    CodecsRuntime() {
        const std::wstring plugin = std::filesystem::path(GNR_CODECS_PLUGIN).wstring();
        const wchar_t* paths[] = {plugin.c_str()};
        handle = gnr::init(paths, 1, gnr::LOG_ERROR);
    }
    ~CodecsRuntime() {
        if (handle != nullptr)
            handle->destroy();
    }
    CodecsRuntime(const CodecsRuntime&) = delete;
    CodecsRuntime& operator=(const CodecsRuntime&) = delete;
    const gnr::Object* handle = nullptr;
};

} // namespace bench
