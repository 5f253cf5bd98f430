#pragma once

#include "scenelayer/JsonElement.h"

#include <memory>

namespace i3s {

class I3sMesh;
class TreeNode;

// A node's "features/0.json": its features with boxes, attributes and face ranges, and the
// description of its geometry buffer, which it writes first.
class FeatureData final : public JsonElement {
public:
    FeatureData(TreeNode* node, std::shared_ptr<I3sMesh> mesh) : owner(node), mesh(std::move(mesh)) {}
    ~FeatureData() override;

    void serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) override;
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"0.json"; }

    TreeNode* owner;
    std::shared_ptr<I3sMesh> mesh;
    bool reduced = false;
    double error = 0.0;
};

} // namespace i3s
