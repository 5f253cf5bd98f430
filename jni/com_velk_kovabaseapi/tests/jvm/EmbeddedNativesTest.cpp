// The conversions and Dispose in an embedded VM (no classes of the package needed).

#include "Handles.h"
#include "JNIHelper.h"

#include <jvmtest/EmbeddedVM.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// An extern "C" name carries no parameter types, so a signature here that differs from the
// definition would still link and misread its arguments. Keep the two in step by hand. The tests
// call it as a plain function with a null object, and only the code and the handle choose what
// happens.
extern "C" JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_KovabaseObject_Dispose(JNIEnv*, jobject, jint, jlong);

namespace KovabaseAPIWrapper {
// These C++ names do encode their parameter types, so a changed parameter breaks the link, but a
// changed return type would go unnoticed.
KovabaseAPI::Geodatabase* createGDB();
void deleteGDB(KovabaseAPI::Geodatabase*);
KovabaseAPI::Table* createTable();
void deleteTable(KovabaseAPI::Table*);
KovabaseAPI::FieldInfo* createFieldInfo();
void deleteFieldInfo(KovabaseAPI::FieldInfo*);
std::string* createString();
void deleteString(std::string*);
std::u16string* createWString();
void deleteWString(std::u16string*);
} // namespace KovabaseAPIWrapper

namespace {
// Read by the allocation hook below. It is true only around one call in ShapeBufferBytesInAndOut
// and must go back to false at once, because the other tests need their allocations to succeed.
bool refuseAllocations = false;
} // namespace

namespace testseams {
// The requested size is ignored: while the switch is on, a request of whatever size is refused.
bool kovabaseRefuseAllocation(uint64_t) {
    return refuseAllocations;
}
} // namespace testseams

using namespace KovabaseAPI;
using namespace jnikovabase;

namespace {

// The length comes from the string's size and not from a terminator, so zero units survive:
// "ab\0cd" becomes five elements. The caller gets a local reference.
jcharArray charArray(JNIEnv* env, const std::u16string& units) {
    jcharArray array = env->NewCharArray(static_cast<jsize>(units.size()));
    env->SetCharArrayRegion(array, 0, static_cast<jsize>(units.size()), reinterpret_cast<const jchar*>(units.data()));
    return array;
}

} // namespace

TEST(KovabaseEmbeddedVM, TextConversions) {
    JNIEnv* env = jvmtest::env();
    ASSERT_NE(env, nullptr);
    struct Case {
        std::u16string in;
        std::u16string toJava;
    };
    // The explicit lengths 5 and 2 are needed because a string built from a bare literal stops at
    // its first zero unit. On the way to Java the text is cut there, so "ab\0cd" arrives as "ab"
    // and a leading zero gives an empty text. The last case has four units, since the character
    // beyond the basic plane takes a surrogate pair.
    const Case cases[] = {
        {std::u16string(u"ab\0cd", 5), u"ab"},
        {u"", u""},
        {std::u16string(u"\0x", 2), u""},
        {u"\u00e9\u4e2d\U0001F600", u"\u00e9\u4e2d\U0001F600"},
    };
    for (const Case& c : cases) {
        // A char[] reaches the library whole.
        EXPECT_EQ(toWideString(env, charArray(env, c.in)), c.in);
        jcharArray array = newCharArray(env, c.in);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(env->GetArrayLength(array), static_cast<jsize>(c.toJava.size()));
        env->DeleteLocalRef(array);
        jstring string = newJavaString(env, c.in);
        ASSERT_NE(string, nullptr);
        const jchar* chars = env->GetStringChars(string, nullptr);
        // The length is passed explicitly because the characters from GetStringChars need not end
        // in a zero.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(string)), c.toJava);
        env->ReleaseStringChars(string, chars);
        env->DeleteLocalRef(string);
    }
    jstring utf8 = env->NewStringUTF("plain text");
    EXPECT_EQ(toUtf8String(env, utf8), "plain text");
    env->DeleteLocalRef(utf8);
}

TEST(KovabaseEmbeddedVM, DatesAndGuidsThroughIntArrays) {
    JNIEnv* env = jvmtest::env();
    ASSERT_NE(env, nullptr);
    jintArray date = env->NewIntArray(9);
    // The nine values all differ, so a slot misplaced by only one of readDate and writeDate shows
    // up in the comparison. The same swap in both would cancel out.
    const jint fields[9] = {5, 4, 3, 2, 1, 120, 6, 31, 0};
    env->SetIntArrayRegion(date, 0, 9, fields);
    std::tm tm{};
    ASSERT_TRUE(readDate(env, date, tm));
    jintArray back = env->NewIntArray(9);
    writeDate(env, back, tm);
    jint read[9];
    env->GetIntArrayRegion(back, 0, 9, read);
    EXPECT_TRUE(std::equal(fields, fields + 9, read));

    jintArray guid = env->NewIntArray(11);
    // Slots 0 to 2 fill data1 to data3 and slots 3 to 10 the eight bytes of data4. Values too wide
    // for their field keep their low bits: 0x12345 becomes 0x2345, 0x1ff becomes 0xff and -2
    // becomes 0xfe.
    const jint parts[11] = {-1, 0x12345, -1, 0x1ff, 2, 3, 4, 5, 6, 7, -2};
    env->SetIntArrayRegion(guid, 0, 11, parts);
    Guid value;
    ASSERT_TRUE(readGuid(env, guid, value));
    EXPECT_EQ(value.data1, 0xffffffffu);
    EXPECT_EQ(value.data2, 0x2345);
    EXPECT_EQ(value.data3, 0xffff);
    EXPECT_EQ(value.data4[0], 0xff);
    EXPECT_EQ(value.data4[7], 0xfe);
    // Writing into the same array shows that fields come back without a sign: slot 10 went in as
    // -2 and returns as 254.
    writeGuid(env, guid, value);
    jint out[11];
    env->GetIntArrayRegion(guid, 0, 11, out);
    EXPECT_EQ(out[1], 0x2345);
    EXPECT_EQ(out[2], 65535);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[10], 254);
    // Three elements are too few for either the 11 of a GUID or the 9 of a date, and both readers
    // report that by returning false.
    jintArray shortArray = env->NewIntArray(3);
    EXPECT_FALSE(readGuid(env, shortArray, value));
    EXPECT_FALSE(readDate(env, shortArray, tm));
}

TEST(KovabaseEmbeddedVM, DisposeFreesOnlyLiveObjectsOfItsType) {
    JNIEnv* env = jvmtest::env();
    ASSERT_NE(env, nullptr);
    Table* table = newObject<Table>();
    const jlong handle = toHandle(table);
    // None of these codes matches a Table, so the handle must stay registered after each call;
    // only code 12, used below, frees it.
    for (const jint code : {0, 14, -1, 13, 11, 2}) {
        Java_com_velk_kovabaseapi_KovabaseObject_Dispose(env, nullptr, code, handle);
        EXPECT_TRUE(isLive(table, Kind::Table)) << code;
    }
    Java_com_velk_kovabaseapi_KovabaseObject_Dispose(env, nullptr, 12, 0);
    Java_com_velk_kovabaseapi_KovabaseObject_Dispose(env, nullptr, 12, handle);
    // The pointer is dangling here, so isLive has to answer from the address alone without reading
    // the object.
    EXPECT_FALSE(isLive(table, Kind::Table));
    // A second Dispose of the freed address does nothing (ASan would report a double free).
    Java_com_velk_kovabaseapi_KovabaseObject_Dispose(env, nullptr, 12, handle);
    for (const jint code : {2, 3, 4, 5, 6}) {
        // The cast gives both branches a common type, which two unrelated derived pointers lack.
        ShapeBuffer* buffer =
            code == 2 ? static_cast<ShapeBuffer*>(new PointShapeBuffer(16)) : new MultiPatchShapeBuffer(8);
        // Registration has to come before Dispose: an address that is not registered is ignored,
        // and the buffer would leak.
        registerObject(buffer, Kind::ShapeBuffer);
        Java_com_velk_kovabaseapi_KovabaseObject_Dispose(env, nullptr, code, toHandle(buffer));
        EXPECT_FALSE(isLive(buffer, Kind::ShapeBuffer)) << code;
    }
}

TEST(KovabaseWrapperHelpers, MakeAndFreeOnTheLibraryHeap) {
    namespace W = KovabaseAPIWrapper;
    W::deleteGDB(nullptr);
    W::deleteTable(nullptr);
    W::deleteFieldInfo(nullptr);
    W::deleteString(nullptr);
    W::deleteWString(nullptr);
    std::string* narrow = W::createString();
    std::u16string* wide = W::createWString();
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(narrow->empty());
    EXPECT_TRUE(wide->empty());
    // Grown past the small-string buffer, so that the storage freed is the library's own.
    narrow->assign(100, 'x');
    wide->assign(100, u'y');
    W::deleteString(narrow);
    W::deleteWString(wide);
    Geodatabase* geodatabase = W::createGDB();
    Table* table = W::createTable();
    FieldInfo* info = W::createFieldInfo();
    // Starting at -1 makes the later 0 proof that GetFieldCount wrote its result.
    int32_t count = -1;
    EXPECT_EQ(info->GetFieldCount(count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table->GetRowCount(count), E_INVALID_HANDLE);
    W::deleteFieldInfo(info);
    W::deleteTable(table);
    W::deleteGDB(geodatabase);
}

TEST(KovabaseEmbeddedVM, ShapeBufferBytesInAndOut) {
    JNIEnv* env = jvmtest::env();
    ASSERT_NE(env, nullptr);
    jbyteArray hundred = env->NewByteArray(100);
    jbyte bytes[100];
    for (int i = 0; i < 100; ++i) {
        // The cast wraps, so index 43 gives 129, stored as -127. Since 3 and 256 share no factor,
        // the hundred bytes are all different and a shifted copy cannot compare equal.
        bytes[i] = static_cast<jbyte>(i * 3);
    }
    env->SetByteArrayRegion(hundred, 0, 100, bytes);
    MultiPatchShapeBuffer shape;
    setShapeBytes(env, shape, hundred);
    EXPECT_EQ(shape.capacity, 100u);
    EXPECT_EQ(shape.length, 100u);
    EXPECT_EQ(std::memcmp(shape.bytes, bytes, 100), 0);
    jbyteArray back = shapeBytes(env, shape);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(env->GetArrayLength(back), 100);

    // Storage that cannot grow: the buffer is left empty and nothing is copied.
    jbyteArray more = env->NewByteArray(200);
    // The 200 bytes exceed the capacity of 100, which forces the buffer to ask for new storage.
    // The old storage is not kept when that request is refused.
    refuseAllocations = true;
    setShapeBytes(env, shape, more);
    refuseAllocations = false;
    EXPECT_EQ(shape.capacity, 0u);
    EXPECT_EQ(shape.length, 0u);
    EXPECT_EQ(shape.bytes, nullptr);
    // An empty buffer yields an array of length zero, not null.
    jbyteArray none = shapeBytes(env, shape);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(env->GetArrayLength(none), 0);
}

// Under AddressSanitizer: an array longer than the buffer's data copies nothing either way.
TEST(KovabaseEmbeddedVM, ArrayCopiesNeverPassTheBuffersData) {
    JNIEnv* env = jvmtest::env();
    ASSERT_NE(env, nullptr);
    MultiPartShapeBuffer line;
    ASSERT_EQ(line.Setup(shapePolylineZ, 1, 3), S_OK);
    // Exactly as long as the data, at the end of the storage: one more element would overrun it.
    line.length = line.capacity;
    Point* points = nullptr;
    uint64_t values = 0;
    // The count is in doubles, not points: 3 points with 2 coordinates each give 6.
    ASSERT_EQ(line.GetPoints(points, &values), S_OK);
    ASSERT_EQ(values, 6u);
    jdoubleArray longer = env->NewDoubleArray(7);
    // The -1 marks reveal even a partial copy, because a refused call must leave the whole array
    // as it was.
    const jdouble marks[7] = {-1, -1, -1, -1, -1, -1, -1};
    env->SetDoubleArrayRegion(longer, 0, 7, marks);
    EXPECT_EQ(copyToJava(env, longer, points, values), E_INVALID_ARGUMENT);
    jdouble read[7];
    env->GetDoubleArrayRegion(longer, 0, 7, read);
    EXPECT_TRUE(std::equal(marks, marks + 7, read));
    EXPECT_EQ(copyFromJava(env, longer, points, values), E_INVALID_ARGUMENT);
    int32_t* parts = nullptr;
    ASSERT_EQ(line.GetParts(parts, &values), S_OK);
    jintArray twoParts = env->NewIntArray(2);
    EXPECT_EQ(copyFromJava(env, twoParts, parts, values), E_INVALID_ARGUMENT);
    double* zs = nullptr;
    ASSERT_EQ(line.GetZs(zs, &values), S_OK);
    jdoubleArray fourZs = env->NewDoubleArray(4);
    EXPECT_EQ(copyFromJava(env, fourZs, zs, values), E_INVALID_ARGUMENT);
    jdoubleArray three = env->NewDoubleArray(3);
    EXPECT_EQ(copyFromJava(env, three, zs, values), S_OK);
    EXPECT_EQ(copyToJava(env, three, zs, values), S_OK);
    // A bare nullptr has no array type from which the right copyToJava could be chosen, hence the
    // cast.
    EXPECT_EQ(copyToJava(env, static_cast<jdoubleArray>(nullptr), zs, values), E_INVALID_ARGUMENT);

    MultiPatchShapeBuffer patch;
    ASSERT_EQ(patch.Setup(static_cast<ShapeType>(0x80000036u | 0x08000000u), 1, 2), S_OK);
    float* normals = nullptr;
    ASSERT_EQ(patch.GetNormals(normals, &values), S_OK);
    // Two points with three floats per normal give 6, so seven is refused and six is accepted.
    ASSERT_EQ(values, 6u);
    jfloatArray sevenNormals = env->NewFloatArray(7);
    EXPECT_EQ(copyToJava(env, sevenNormals, normals, values), E_INVALID_ARGUMENT);
    jfloatArray sixNormals = env->NewFloatArray(6);
    EXPECT_EQ(copyToJava(env, sixNormals, normals, values), S_OK);
}
