/*
 * Splits a 4 x 4 matrix into scale, rotation quaternion and translation, changing axes and units
 * on the way. The determinant's sign comes first, because both the scale and the normalised axes
 * are multiplied by it. The quaternion is then read off those axes, and y and z trade places when
 * the result is filled.
 */
#include "unreal/InstanceTransform.h"

#include <cmath>

namespace unreal {

namespace {

double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

double det4(const std::vector<double>& m) {
    // Rows M0-M3, M4-M7, M8-M11, M12-M15, expanded along the first row.
    const auto at = [&](int r, int c) { return m[static_cast<std::size_t>(4 * r + c)]; };
    double d = 0.0;
    for (int c = 0; c < 4; ++c) {
        double minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int cc = 0; cc < 4; ++cc)
                if (cc != c)
                    minor[k++] = at(r, cc);
        const double term =
            at(0, c) * det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
        d += (c % 2 == 0) ? term : -term;
    }
    return d;
}

} // namespace

InstanceTransform toInstanceTransform(const std::vector<double>& m) {
    if (m.size() < 16)
        return {};
    const double d = det4(m);
    // A quaternion cannot hold a mirroring, so for a negative determinant all three axes and all
    // three scales change sign, which leaves their products as they were. A diagonal of -2, 3, 4
    // gives s = -1, the axes 1, -1, -1 (a half turn about x) and the scale -2, -4, -3.
    const double s = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
    const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const double sy = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
    const double sz = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    const auto unit = [&](double v, double length) { return length > 0.0 ? s * v / length : 0.0; };
    const double r0 = unit(m[0], sx), r1 = unit(m[1], sx), r2 = unit(m[2], sx);
    const double r4 = unit(m[4], sy), r5 = unit(m[5], sy), r6 = unit(m[6], sy);
    const double r8 = unit(m[8], sz), r9 = unit(m[9], sz), r10 = unit(m[10], sz);

    double x, y, z, w;
    const double t = r0 + r5 + r10;
    // The branches divide by the largest of the four quaternion parts, which keeps S well above 0
    // for a proper rotation.
    if (t > 0) {
        const double S = 2 * std::sqrt(t + 1);
        w = S / 4;
        // The differences are taken in the order that gives the inverse rotation, because
        // exchanging y and z below reverses the sense of a turn. A quarter turn about the source's
        // y axis ends as 0, 0, -0.7071, 0.7071.
        x = (r9 - r6) / S;
        y = (r2 - r8) / S;
        z = (r4 - r1) / S;
    } else if (r0 > r5 && r0 > r10) {
        const double S = 2 * std::sqrt(1 + r0 - r5 - r10);
        w = (r9 - r6) / S;
        x = S / 4;
        y = (r4 + r1) / S;
        z = (r8 + r2) / S;
    } else if (r5 > r10) {
        const double S = 2 * std::sqrt(1 + r5 - r0 - r10);
        w = (r2 - r8) / S;
        x = (r4 + r1) / S;
        y = S / 4;
        z = (r9 + r6) / S;
    } else {
        const double S = 2 * std::sqrt(1 + r10 - r0 - r5);
        w = (r4 - r1) / S;
        x = (r8 + r2) / S;
        y = (r9 + r6) / S;
        z = S / 4;
    }
    InstanceTransform result;
    result.rotation = {static_cast<float>(x), static_cast<float>(z), static_cast<float>(y), static_cast<float>(w)};
    result.translation = {static_cast<float>(100 * m[12]), static_cast<float>(100 * m[14]),
                          static_cast<float>(100 * m[13])};
    result.scale = {static_cast<float>(s * sx), static_cast<float>(s * sz), static_cast<float>(s * sy)};
    return result;
}

} // namespace unreal
