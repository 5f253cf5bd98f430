#pragma once

// What the web scene object encoder's writers share: one output entity with every callback
// status checked, and the material keys of the "/enc/" namespace with their blind-data values.

#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace webscene {

// Logs "Received error '<status text>' from callback while writing a WebScene object." and
// throws gnrx::StatusException with the status.
[[noreturn]] void throwCallbackError(gnr::Status status);

// One entity opened in the constructor (open mode 0, no name encoding). open, write and close
// report their statuses: a failure logs and throws through throwCallbackError, and nothing is
// written to an entity that did not open. Closed once, by close().
class EntityOutput {
public:
    EntityOutput(gnr::SimpleOutputCallbacks& callbacks, const std::wstring& encoderId, gnr::ContentType type,
                 const wchar_t* name);
    EntityOutput(const EntityOutput&) = delete;
    EntityOutput& operator=(const EntityOutput&) = delete;

    std::uint64_t handle() const { return mHandle; }
    void write(const std::string& bytes);
    void write(const std::uint8_t* bytes, std::size_t size);
    void close(const std::vector<std::uint64_t>& initialShapeIndices);

private:
    gnr::SimpleOutputCallbacks& mCallbacks;
    std::uint64_t mHandle = 0;
};

// Blind-data values of "/enc/cullFaceOverride".
enum CullFaceOverride : std::intptr_t { CULL_FACE_NONE = 0, CULL_FACE_BACK = 1 };

// A small integer in the pointer-sized blind-data slot, and back.
inline void* blindDataOf(std::intptr_t value) {
    return reinterpret_cast<void*>(value);
}
inline std::intptr_t valueOfBlindData(const void* data) {
    return reinterpret_cast<std::intptr_t>(data);
}

// "/enc/cullFaceOverride", "/enc/materialModulation/opacity", "/enc/materialModulation/color".
const std::wstring& getCullFaceOverrideKey();
const std::wstring& getOpacityModulationKey();
const std::wstring& getColorModulationKey();

} // namespace webscene
