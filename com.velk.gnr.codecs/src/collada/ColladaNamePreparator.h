#pragma once

#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// Names of a COLLADA export: in its own namespaces (type tag 1) names become ASCII letters,
// digits and "_", lose a trailing number and are numbered on reuse ("wall", "wall1", ...); in
// default namespaces it answers as the default preparator.
class ColladaNamePreparator : public gnrx::DefaultNamePreparator {
public:
    struct NamespaceInfo : gnrx::NamePreparator::NamespaceInfo {
        std::unordered_map<std::wstring, std::uint32_t> used;

        ~NamespaceInfo() override;
        void clear() override { used.clear(); }
        int getTypeTag() const override { return TYPE_TAG; }
    };
    static constexpr int TYPE_TAG = 1;

    ColladaNamePreparator() : gnrx::DefaultNamePreparator(L"_", L"_") {}
    ~ColladaNamePreparator() override;

    void uniquify(std::wstring& name, std::uint32_t kind,
                  const std::shared_ptr<gnrx::NamePreparator::NamespaceInfo>& ns) override;
};
