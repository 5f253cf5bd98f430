#include "util/envelope/FaceEnvelope.h"

namespace util {

std::unique_ptr<Mesh> buildFaceEnvelope(const Mesh&, std::size_t, const Mesh::HoleMap&, float,
                                        const std::vector<EnvelopeLevel>&, const std::vector<double>&,
                                        const std::vector<double>&, const std::vector<std::uint32_t>&,
                                        const Vector3f&, std::wstring*) {
    return nullptr;
}

} // namespace util
