#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Receives what a generation reports. Implemented by the caller, who owns it.
class GNR_API Callbacks {
public:
    // Selects what srlGetCoord answers.
    enum CoordSelector : std::int32_t {
        CS_X = 0,         // x
        CS_Y = 1,         // -z
        CS_LATITUDE = 2,  // degrees of -z on the equator's circle, reduced modulo 90
        CS_LONGITUDE = 3, // degrees of x on the equator's circle, reduced modulo 180
        CS_ELEVATION = 4  // y; 5 to 7 answer 0
    };

    // Answer of progress: 0 goes on.
    enum Continuation : std::int32_t { CONTINUE = 0 };

    virtual Status generateError(size_t isIndex, Status status, const wchar_t* message) = 0;
    // level: 0 error, 1 warning
    virtual Status assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                              const wchar_t* message) = 0;
    // level: 0 error, 1 warning, 2 info
    virtual Status srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                            std::int32_t pc, const wchar_t* message) = 0;
    virtual Status srlPrint(size_t isIndex, std::int32_t shapeID, const wchar_t* text) = 0;
    virtual Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) = 0;
    virtual Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) = 0;
    virtual Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) = 0;
    virtual Status evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) = 0;
    virtual Status evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) = 0;
    virtual Status evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) = 0;
    // `count` values in `nRows` rows.
    virtual Status evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                                 size_t count, size_t nRows) = 0;
    virtual Status evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                                  size_t count, size_t nRows) = 0;
    virtual Status evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                   const wchar_t* const* values, size_t count, size_t nRows) = 0;

    // Coordinates for the rule language's geo queries; the default treats x and -z as metres
    // on a spherical earth. Status 1 and 0 for an unknown selector.
    virtual double srlGetCoord(size_t isIndex, CoordSelector selector, double x, double y, double z,
                               Status* status = nullptr);
    // Called with the share of the work done; the default answers CONTINUE.
    virtual Continuation progress(float percentageCompleted);

protected:
    Callbacks() = default;
    Callbacks(const Callbacks&) = default;
    Callbacks& operator=(const Callbacks&) = default;
    virtual ~Callbacks();
};

} // namespace gnr
