/*
 * Turns a Java mesh object into a plain C++ record and frees such records again. The conversion
 * reads the wrapper's fields through the cached class table, copies strings with duplicateUTF8 and
 * arrays with copyArray, and hands back an owning pointer whose deleter is releaseMeshRecord.
 * Allocation and release have to stay paired: text comes from malloc and goes to free, while
 * arrays and the record itself use new and delete. Nothing in the result points into Java memory,
 * so it outlives the local frame it was read in.
 */
#include "src/MeshRecord.h"

#include "src/QNCallbacks.h"

#include "qnjni/JNIHelper.h"

#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qnbridge {

namespace {

// A C-heap copy of the string's text as UTF-8 (modified UTF-8 would split characters above
// U+FFFF); null for a null string.
char* duplicateUTF8(JNIEnv* e, jstring s) {
    if (s == nullptr) {
        return nullptr;
    }
    const jsize n = e->GetStringLength(s);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    e->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    const std::string text = util::toUTF8FromUTF16(util::fromUTF16Units(units));
    // malloc, because releaseMeshRecord hands names to free. The extra byte is the terminator:
    // "Tür" is 3 UTF-16 units, 4 UTF-8 bytes and so 5 bytes here.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A field id the table could not resolve reads as null, so an absent field and a null field look
// the same to the callers.
jobject field(JNIEnv* e, jobject object, const qnjni::Class& c, int index) {
    jfieldID id = c.field(index);
    return id != nullptr ? e->GetObjectField(object, id) : nullptr;
}

// The array's elements copied into a new array of the same length.
template <class T, class Out> void copyArray(JNIEnv* e, jobject array, Out*& out, std::int32_t& count) {
    if (array == nullptr) {
        return;
    }
    // The elements are only read, so the pin is released without writing anything back to Java.
    const qnjni::Array<T> pinned(static_cast<typename qnjni::ArrayTraits<T>::JavaArray>(array),
                                 qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
    const std::int32_t n = pinned.size();
    // An empty Java array still gives a non-null pointer with count 0, whereas a null one leaves
    // the pointer null.
    out = new Out[static_cast<std::size_t>(n > 0 ? n : 0)];
    if (n > 0) {
        std::memcpy(out, pinned.data(), static_cast<std::size_t>(n) * sizeof(Out));
    }
    count = n;
    (void)e;
}

} // namespace

void releaseMeshRecord(Cleanup::MeshData* r) {
    if (r == nullptr) {
        return;
    }
    std::free(r->mName);
    // The entry array itself may be null, hence the test inside the loop condition; each text is
    // freed before the array that lists them.
    for (std::int32_t i = 0; r->mTextures != nullptr && i < r->mTexturesCount; ++i) {
        std::free(r->mTextures[i]);
    }
    delete[] r->mVertexCoords;
    delete[] r->mIndices;
    delete[] r->mTexCoords;
    delete[] r->mTCIndices;
    delete[] r->mCounts;
    delete[] r->mHoles;
    delete[] r->mTexturesStartFaces;
    delete[] r->mTextures;
    delete r;
}

MeshRecord meshRecordFromWrapper(JNIEnv* e, jobject wrapper) {
    const MeshWrapperClassTable& t = qnjni::classTable<MeshWrapperClassTable>();
    const qnjni::Class& c = t.meshWrapper;
    qnjni::LocalFrame frame(e, 16);
    jobject vertices = field(e, wrapper, c, t.vertices);
    jobject indices = field(e, wrapper, c, t.indices);
    jobject counts = field(e, wrapper, c, t.counts);
    if (vertices == nullptr || indices == nullptr || counts == nullptr) {
        return nullptr;
    }
    // Owned from the start, so an exception in a later copy releases whatever has been filled in
    // by then.
    MeshRecord r(new Cleanup::MeshData());
    *r = Cleanup::MeshData{};
    r->mName = duplicateUTF8(e, static_cast<jstring>(field(e, wrapper, c, t.name)));
    copyArray<float>(e, vertices, r->mVertexCoords, r->mVCCount);
    copyArray<int>(e, indices, r->mIndices, r->mIndexCount);
    copyArray<int>(e, counts, r->mCounts, r->mCountCount);
    copyArray<float>(e, field(e, wrapper, c, t.texCoords), r->mTexCoords, r->mTCCount);
    copyArray<int>(e, field(e, wrapper, c, t.tcIndices), r->mTCIndices, r->mTCIndexCount);
    copyArray<int>(e, field(e, wrapper, c, t.holes), r->mHoles, r->mHolesCount);
    copyArray<int>(e, field(e, wrapper, c, t.texturesStartFaces), r->mTexturesStartFaces, r->mTexturesStartFacesCount);
    if (auto textures = static_cast<jobjectArray>(field(e, wrapper, c, t.textures)); textures != nullptr) {
        const jsize n = e->GetArrayLength(textures);
        // The trailing parentheses null every entry. With the count set before the loop, a failure
        // at entry 2 of 5 lets the release walk all five, freeing two texts and three nulls.
        r->mTextures = new char*[static_cast<std::size_t>(n)]();
        r->mTexturesCount = n;
        for (jsize i = 0; i < n; ++i) {
            auto name = static_cast<jstring>(e->GetObjectArrayElement(textures, i));
            r->mTextures[i] = duplicateUTF8(e, name);
            if (name != nullptr) {
                // Dropped on each pass, so the number of textures does not add up against the
                // frame of 16 references.
                e->DeleteLocalRef(name);
            }
        }
    }
    return r;
}

} // namespace qnbridge
