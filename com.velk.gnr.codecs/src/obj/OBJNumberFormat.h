#pragma once

#include <cmath>
#include <ostream>

namespace objformat {

// Decimals written for a merge precision in [0.00001, 1]: 0.001 and 0.002 give 3, 1 gives 0.
inline int decimalsForPrecision(double precision) {
    return static_cast<int>(std::ceil(std::fabs(std::log10(precision)) - static_cast<double>(1e-8f)));
}

// Sets fixed notation with the decimals of a precision for one block of coordinates and
// restores the stream's previous format when it ends.
class FixedCoordinates {
public:
    FixedCoordinates(std::wostream& out, double precision)
        : mOut(out), mFlags(out.flags()), mPrecision(out.precision()), mDecimals(decimalsForPrecision(precision)),
          mScale(std::pow(10.0, mDecimals)), mStep(std::pow(10.0, -mDecimals)) {
        mOut.setf(std::ios_base::fixed, std::ios_base::floatfield);
        mOut.precision(mDecimals);
    }
    FixedCoordinates(const FixedCoordinates&) = delete;
    FixedCoordinates& operator=(const FixedCoordinates&) = delete;
    ~FixedCoordinates() {
        mOut.flags(mFlags);
        mOut.precision(mPrecision);
    }

    // The coordinate snapped to the step; values within one step of 0 become positive zero.
    double snap(double c) const {
        if (-mStep < c && c < mStep)
            return 0.0;
        const double v = std::rint(c * mScale) * mStep;
        return v == 0.0 ? 0.0 : v;
    }

private:
    std::wostream& mOut;
    std::ios_base::fmtflags mFlags;
    std::streamsize mPrecision;
    int mDecimals;
    double mScale;
    double mStep;
};

} // namespace objformat
