/*
 * Renders arrays as text and holds the shared empty and single-zero arrays. Array::toString takes
 * a fixed string for an empty array; otherwise it builds the text once under the array's mutex and
 * stores it, as one bracketed line below two rows and as an aligned table from two rows up. Both
 * builders count UTF-16 units and stop once the limit is reached, stating how many elements were
 * left out.
 */
#include "values/GCArray.h"

#include "constants/SharedValues.h"
#include "values/FloatText.h"
#include "values/RuleText.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace GC {

namespace {

constexpr std::size_t kTextLimit = 10000; // UTF-16 units

void appendElement(std::wstring& out, double v) {
    appendFloatText(out, v);
}
void appendElement(std::wstring& out, unsigned char v) {
    out += *boolText(v != 0);
}
void appendElement(std::wstring& out, const RuleString& v) {
    // An element without a string adds nothing, so it reads like an empty one.
    if (v)
        out += *v;
}

// Left without a general body, so an element type with no specialization fails to link. toString
// sets matrix for an empty array of two or more rows.
template <class T> const std::shared_ptr<const std::wstring>& emptyText(bool matrix);
template <> const std::shared_ptr<const std::wstring>& emptyText<double>(bool matrix) {
    const constants::SharedStringValues& s = constants::sharedStringValues();
    return matrix ? s.emptyFloatMatrixText : s.emptyFloatArrayText;
}
template <> const std::shared_ptr<const std::wstring>& emptyText<unsigned char>(bool matrix) {
    const constants::SharedStringValues& s = constants::sharedStringValues();
    return matrix ? s.emptyBoolMatrixText : s.emptyBoolArrayText;
}
template <> const std::shared_ptr<const std::wstring>& emptyText<RuleString>(bool matrix) {
    const constants::SharedStringValues& s = constants::sharedStringValues();
    return matrix ? s.emptyStringMatrixText : s.emptyStringArrayText;
}

template <class T> std::wstring lineText(const std::vector<T>& elements) {
    const std::size_t n = elements.size();
    // The floats 1, 2 and 3 give (3)[1,2,3].
    std::wstring text = L"(" + std::to_wstring(n) + L")[";
    std::size_t units = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t before = text.size();
        if (i != 0)
            text += L',';
        appendElement(text, elements[i]);
        // Measures just the part added in this pass, separator included, so earlier text is not
        // counted again.
        units += utf16Length(std::wstring_view(text).substr(before));
        // Tested after the element is added, so an element is never cut and the text can run past
        // the limit. The last element gets no notice, which would say 0 more.
        if (units >= kTextLimit && i + 1 < n) {
            text += L",...(" + std::to_wstring(n - i - 1) + L" more)";
            break;
        }
    }
    text += L']';
    return text;
}

template <class T> std::wstring tableText(const std::vector<T>& elements, std::uint64_t rows) {
    const std::size_t n = elements.size();
    // rows must not be zero; toString comes here only with two or more.
    const std::size_t columns = static_cast<std::size_t>(n / rows);
    std::vector<std::wstring> cells(n);
    std::vector<std::size_t> lengths(n);
    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t i = 0; i < n; ++i) {
        appendElement(cells[i], elements[i]);
        lengths[i] = utf16Length(cells[i]);
        // Fewer elements than rows gives zero columns, and the remainder would then divide by
        // zero.
        if (columns != 0)
            widths[i % columns] = std::max(widths[i % columns], lengths[i]);
    }
    std::wstring text = L"(" + std::to_wstring(rows) + L"x" + std::to_wstring(columns) + L")";
    std::size_t units = text.size();
    const std::size_t shownCells = static_cast<std::size_t>(rows) * columns;
    for (std::size_t r = 0, i = 0; r < rows; ++r) {
        text += L'\n';
        ++units;
        for (std::size_t j = 0; j < columns; ++j, ++i) {
            // Right-aligns the cell with at least three spaces before it: a 1 in a column of width
            // 3 gets 3 - 1 + 3 = 5 spaces.
            const std::size_t pad = widths[j] - lengths[i] + 3;
            text.append(pad, L' ');
            text += cells[i];
            units += pad + lengths[i];
            if (units >= kTextLimit && i + 1 < shownCells) {
                text += L" ...(" + std::to_wstring(shownCells - i - 1) + L" more)";
                return text;
            }
        }
    }
    return text;
}

// Made at load, before any rule runs.
const FloatArrayPtr kEmptyFloatArray = makeArray<double>({});
const BoolArrayPtr kEmptyBoolArray = makeArray<unsigned char>({});
const StringArrayPtr kEmptyStringArray = makeArray<RuleString>({});
const FloatArrayPtr kZeroIndexArray = makeArray<double>({0.0});

} // namespace

const FloatArrayPtr& emptyFloatArray() {
    return kEmptyFloatArray;
}
const BoolArrayPtr& emptyBoolArray() {
    return kEmptyBoolArray;
}
const StringArrayPtr& emptyStringArray() {
    return kEmptyStringArray;
}
const FloatArrayPtr& zeroIndexArray() {
    return kZeroIndexArray;
}

template <class T> std::shared_ptr<const std::wstring> Array<T>::toString() const {
    if (mElements->empty())
        return emptyText<T>(mRows >= 2);
    // Callers on several threads share one build: the first fills mText, the rest wait and get the
    // same string.
    std::lock_guard<std::mutex> lock(mMutex);
    // Built aside and stored whole, so a failed build caches nothing.
    if (!mText)
        mText = std::make_shared<const std::wstring>(mRows < 2 ? lineText(*mElements) : tableText(*mElements, mRows));
    return mText;
}

template class Array<double>;
template class Array<unsigned char>;
template class Array<RuleString>;

// A size equal to the maximum passes.
void checkArraySize(std::uint64_t size, std::uint64_t maximum) {
    if (size > maximum)
        throw std::runtime_error("Array size " + std::to_string(size) + " exceeds maximum size " +
                                 std::to_string(maximum));
}

} // namespace GC
