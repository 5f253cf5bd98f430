#pragma once

// The name legalizer of the VOB encoder and its options validator: the ASCII file-name rule, and
// for entities up to 4 tabs and line feeds become "_".

#include "gnr/Callbacks.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <string>

class VOBNamePreparator : public gnrx::AsciiFileNamePreparator {
public:
    VOBNamePreparator();
    ~VOBNamePreparator() override;

    void legalize(std::wstring& name, std::uint32_t entity) override;
};

// The callbacks as output callbacks (common::toSimpleOutputCallbacks): gnrx::StatusException 27
// when they are of another kind.
gnr::SimpleOutputCallbacks* asSimpleOutputCallbacks(gnr::Callbacks* callbacks);
