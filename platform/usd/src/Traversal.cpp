// Prim ranges and transforms.
#include "usdl/PrimRange.h"
#include "usdl/XformCache.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace usdl {

bool Usd_PrimFlagsPredicate::Matches(const UsdPrim& prim) const {
    return prim.IsValid() && prim.IsActive() && prim.IsDefined() && prim.IsLoaded() && !prim.IsAbstract() &&
           (instanceProxies || !prim.IsInstanceProxy());
}

UsdPrimRange::UsdPrimRange(const UsdPrim& start, Usd_PrimFlagsPredicate predicate) : mPredicate(predicate) {
    if (start.IsPseudoRoot() ? start.IsValid() : mPredicate.Matches(start))
        mStack.push_back(start);
}

UsdPrimRange UsdPrimRange::Stage(const UsdStageRefPtr& stage, Usd_PrimFlagsPredicate predicate) {
    UsdPrimRange range(UsdPrim(), predicate);
    if (stage != nullptr) {
        range.mStack.push_back(stage->GetPseudoRoot());
        range.advance();
    }
    return range;
}

void UsdPrimRange::advance() {
    const UsdPrim current = std::move(mStack.back());
    mStack.pop_back();
    if (mPrune) {
        mPrune = false;
        return;
    }
    const std::vector<UsdPrim> children = current.GetAllChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (mPredicate.Matches(*it))
            mStack.push_back(*it);
}

UsdPrimRange::iterator& UsdPrimRange::iterator::operator++() {
    if (!atEnd())
        mRange->advance();
    return *this;
}

GfMatrix4d operator*(const GfMatrix4d& a, const GfMatrix4d& b) {
    GfMatrix4d result;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            result[i][j] = sum;
        }
    return result;
}

GfMatrix4d GfInverse(const GfMatrix4d& matrix, bool* invertible) {
    GfMatrix4d a = matrix;
    GfMatrix4d inverse;
    for (std::size_t column = 0; column < 4; ++column) {
        std::size_t pivot = column;
        for (std::size_t row = column + 1; row < 4; ++row)
            if (std::abs(a[row][column]) > std::abs(a[pivot][column]))
                pivot = row;
        if (std::abs(a[pivot][column]) < 1e-300 || !std::isfinite(a[pivot][column])) {
            if (invertible != nullptr)
                *invertible = false;
            GfMatrix4d zero;
            for (auto& row : zero.rows)
                row.fill(0.0);
            return zero;
        }
        std::swap(a[pivot], a[column]);
        std::swap(inverse[pivot], inverse[column]);
        const double scale = 1.0 / a[column][column];
        for (std::size_t j = 0; j < 4; ++j) {
            a[column][j] *= scale;
            inverse[column][j] *= scale;
        }
        for (std::size_t row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            const double factor = a[row][column];
            for (std::size_t j = 0; j < 4; ++j) {
                a[row][j] -= factor * a[column][j];
                inverse[row][j] -= factor * inverse[column][j];
            }
        }
    }
    if (invertible != nullptr)
        *invertible = true;
    return inverse;
}

namespace {

// Components of a numeric value as doubles (scalars, vectors, quaternions real first).
bool numbers(const VtValue& value, std::vector<double>& out) {
    out.clear();
    return std::visit(
        [&](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            auto number = [](const auto& x) -> double {
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, GfHalf>)
                    return x.toFloat();
                else
                    return static_cast<double>(x);
            };
            if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, GfHalf> ||
                          std::is_same_v<T, std::int32_t>) {
                out.push_back(number(v));
                return true;
            } else if constexpr (std::is_same_v<T, GfVec3f> || std::is_same_v<T, GfVec3d> ||
                                 std::is_same_v<T, GfVec3h> || std::is_same_v<T, GfVec3i>) {
                for (std::size_t i = 0; i < 3; ++i)
                    out.push_back(number(v[i]));
                return true;
            } else if constexpr (std::is_same_v<T, GfQuatf> || std::is_same_v<T, GfQuatd> ||
                                 std::is_same_v<T, GfQuath>) {
                out.push_back(number(v.real));
                for (std::size_t i = 0; i < 3; ++i)
                    out.push_back(number(v.imaginary[i]));
                return true;
            } else {
                return false;
            }
        },
        value.storage());
}

GfMatrix4d rotation(int axis, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    GfMatrix4d m;
    const std::size_t a = (axis + 1) % 3;
    const std::size_t b = (axis + 2) % 3;
    m[a][a] = c;
    m[a][b] = s;
    m[b][a] = -s;
    m[b][b] = c;
    return m;
}

GfMatrix4d quaternion(double w, double x, double y, double z) {
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    GfMatrix4d m;
    if (!(length > 0.0) || !std::isfinite(length))
        return m;
    w /= length;
    x /= length;
    y /= length;
    z /= length;
    // The transpose of the column-vector rotation.
    m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
    m[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
    m[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
    return m;
}

// The matrix of one op; none when its attribute has no value of a type it takes.
std::optional<GfMatrix4d> opMatrix(const std::string& type, const VtValue& value) {
    if (type == "transform") {
        if (!value.IsHolding<GfMatrix4d>())
            return std::nullopt;
        return value.Get<GfMatrix4d>();
    }
    std::vector<double> v;
    if (!numbers(value, v))
        return std::nullopt;
    GfMatrix4d m;
    if (type == "translate" && v.size() == 3) {
        m[3] = {v[0], v[1], v[2], 1};
        return m;
    }
    if (type == "scale" && v.size() == 3) {
        m[0][0] = v[0];
        m[1][1] = v[1];
        m[2][2] = v[2];
        return m;
    }
    if (type == "orient" && v.size() == 4)
        return quaternion(v[0], v[1], v[2], v[3]);
    if ((type == "rotateX" || type == "rotateY" || type == "rotateZ") && v.size() == 1)
        return rotation(type.back() - 'X', v[0]);
    if (type.size() == 9 && type.compare(0, 6, "rotate") == 0 && v.size() == 3) {
        // The first letter's rotation applies first.
        GfMatrix4d result;
        for (std::size_t i = 6; i < 9; ++i) {
            const int axis = type[i] - 'X';
            if (axis < 0 || axis > 2)
                return std::nullopt;
            result = result * rotation(axis, v[static_cast<std::size_t>(axis)]);
        }
        return result;
    }
    return std::nullopt;
}

} // namespace

GfMatrix4d UsdGeomXformCache::GetLocalTransformation(const UsdPrim& prim, bool* resetsXformStack) const {
    if (resetsXformStack != nullptr)
        *resetsXformStack = false;
    GfMatrix4d local;
    if (!prim.IsValid() || prim.IsPseudoRoot())
        return local;
    VtArray<TfToken> order;
    if (!prim.GetAttribute(TfToken("xformOpOrder")).Get(&order))
        return local;
    std::size_t first = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].GetString() == "!resetXformStack!") {
            first = i + 1;
            if (resetsXformStack != nullptr)
                *resetsXformStack = true;
        }
    constexpr std::string_view INVERT = "!invert!";
    for (std::size_t i = first; i < order.size(); ++i) {
        std::string name = order[i].GetString();
        const bool invert = name.rfind(INVERT, 0) == 0;
        if (invert)
            name = name.substr(INVERT.size());
        if (name.rfind("xformOp:", 0) != 0)
            continue;
        const std::string rest = name.substr(8);
        const std::string type = rest.substr(0, rest.find(':'));
        VtValue value;
        UsdAttribute attribute;
        try {
            attribute = prim.GetAttribute(TfToken(name));
        } catch (const std::invalid_argument&) {
            continue;
        }
        if (!attribute.Get(&value, mTime))
            continue;
        const std::optional<GfMatrix4d> m = opMatrix(type, value);
        if (!m)
            continue;
        // Row vectors: the op later in the order applies to the point first.
        local = (invert ? GfInverse(*m) : *m) * local;
    }
    return local;
}

GfMatrix4d UsdGeomXformCache::GetParentToWorldTransform(const UsdPrim& prim) {
    const UsdPrim parent = prim.GetParent();
    return parent.IsValid() && !parent.IsPseudoRoot() ? GetLocalToWorldTransform(parent) : GfMatrix4d();
}

GfMatrix4d UsdGeomXformCache::GetLocalToWorldTransform(const UsdPrim& prim) {
    if (!prim.IsValid() || prim.IsPseudoRoot())
        return GfMatrix4d();
    // The ancestors without a cached transform, root-most last; computed iteratively.
    std::vector<UsdPrim> chain;
    GfMatrix4d parentWorld;
    for (UsdPrim p = prim; p.IsValid() && !p.IsPseudoRoot(); p = p.GetParent()) {
        if (const auto it = mWorld.find(p.GetPath()); it != mWorld.end()) {
            parentWorld = it->second;
            break;
        }
        chain.push_back(p);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        bool reset = false;
        const GfMatrix4d local = GetLocalTransformation(*it, &reset);
        parentWorld = reset ? local : local * parentWorld;
        mWorld[it->GetPath()] = parentWorld;
    }
    return parentWorld;
}

} // namespace usdl
