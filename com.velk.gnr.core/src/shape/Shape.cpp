#include "shape/Shape.h"

#include <algorithm>

namespace {

float clampSize(float s) {
    if (s >= 0.0f && s < 1e-5f)
        return 1e-5f;
    if (s < 0.0f && s > -1e-5f)
        return -1e-5f;
    return s;
}

} // namespace

void Shape::getScopeTrafo(util::Matrixf& out) const {
    out = util::Matrixf::identity();
    util::Matrixf::translate(out, scopeTranslation);
    util::Matrixf::rotateEuler(out, scopeRotation);
    const float s[3] = {clampSize(scopeSize.x), clampSize(scopeSize.y), clampSize(scopeSize.z)};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r)
            out.m[4 * c + r] *= s[c];
    }
}

void Shape::getScopeSizeTrafo(util::Matrixf& out) const {
    out = util::Matrixf{};
    out.m[0] = clampSize(scopeSize.x);
    out.m[5] = clampSize(scopeSize.y);
    out.m[10] = clampSize(scopeSize.z);
    out.m[15] = 1.0f;
}

void Shape::getScopeToWorldTrafo(util::Matrixf& out) const {
    const float pivot[6] = {pivotPosition.x, pivotPosition.y, pivotPosition.z,
                            pivotRotation.x, pivotRotation.y, pivotRotation.z};
    util::Matrixf p;
    util::Matrixf::fromTranslationRotation(p, pivot);
    util::Matrixf s;
    getScopeTrafo(s);
    util::Matrixf::multiply(out, p, s);
}

void Shape::getWorldScopeBox(std::array<float, 6>& box, util::BasicCubeMesh& cube) const {
    util::Matrixf w = util::Matrixf::identity();
    util::Matrixf::translate(w, pivotPosition);
    if (!(pivotRotation.x == 0.0f && pivotRotation.y == 0.0f && pivotRotation.z == 0.0f)) {
        util::Matrixf r;
        util::Matrixf::fromEulerAngles(r, pivotRotation.x, pivotRotation.y, pivotRotation.z);
        util::Matrixf::multiplyInPlace(w, r);
    }
    util::Matrixf s;
    getScopeTrafo(s);
    util::Matrixf::multiplyInPlace(w, s);
    cube.setTransform(w);
    box = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (const util::Vector3f& v : cube.vertices) {
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], c[a]);
            box[3 + a] = std::max(box[3 + a], c[a]);
        }
    }
}
