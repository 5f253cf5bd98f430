/*
 * Declares the object the runtime calls during a generation, along with the tables of Java
 * classes, methods and fields used to reach Java. The tables have to exist before worker threads
 * call in, because a thread attached from native code looks classes up through the system class
 * loader and would miss the application's own. Slots with an entry in CallbacksMethodTable can go
 * straight to Java. The mesh, shape-tree, shape-attribute and handle slots have no such entry and
 * feed the private stores, which the take methods empty.
 */
#pragma once

// The bridge's callbacks: every runtime callback of a generation becomes a call of the Java
// AbstractCallbacks object on the calling worker thread, and what the application codecs deliver
// (meshes, shape trees, shape attributes, render and picker handles) waits in per-initial-shape
// stores until the result natives take it out.
//
// The forwarding slots take no lock: several worker threads may be inside the same Java object
// at once, so the Java callbacks must accept concurrent calls. Only the stores are guarded, and
// no lock is held across a call into Java.

#include "qn/IQNCallbacks.h"

#include "qnjni/JNIHelper.h"

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qnbridge {

// The Java methods the slots call, then the fields read at construction and the shape-tree
// factory with its fields.
struct CallbacksMethodTable {
    // Member initializers run in declaration order, so each Class must stand above the ints
    // registered on it. Those ints are not JNI IDs: they are keys handed back to the same Class to
    // obtain the jmethodID or jfieldID.
    qnjni::Class callbacks{"com/velk/gnr/clients/qn/AbstractCallbacks"};
    // Text crosses as char[] instead of String. This signature reads: two ints (shape index and
    // level), three char arrays (key, uri, message), int result. A signature that differs from the
    // Java declaration in one letter makes the lookup fail at run time, not at compile time.
    int assetError = callbacks.addMethod("_assetError", "(II[C[C[C)I");
    int srlError = callbacks.addMethod("_srlError", "(IIIII[C)I");
    int generateError = callbacks.addMethod("_generateError", "(II[C)I");
    int srlPrint = callbacks.addMethod("_srlPrint", "(II[C)I");
    int srlReportBool = callbacks.addMethod("_srlReportBool", "(II[CZ)I");
    int srlReportFloat = callbacks.addMethod("_srlReportFloat", "(II[CD)I");
    int srlReportString = callbacks.addMethod("_srlReportString", "(II[C[C)I");
    int evalBool = callbacks.addMethod("_evalBool", "(II[CZ)I");
    int evalFloat = callbacks.addMethod("_evalFloat", "(II[CD)I");
    int evalString = callbacks.addMethod("_evalString", "(II[C[C)I");
    int evalBoolArray = callbacks.addMethod("_evalBoolArray", "(II[C[ZI)I");
    int evalFloatArray = callbacks.addMethod("_evalFloatArray", "(II[C[DI)I");
    int evalStringArray = callbacks.addMethod("_evalStringArray", "(II[C[Ljava/lang/String;I)I");
    // Returns the coordinate itself as a double, so the Java result has no room for a status.
    int srlGetCoord = callbacks.addMethod("_srlGetCoord", "(IIDDD)D");
    int progress = callbacks.addMethod("_progress", "(F)I");
    int canSeek = callbacks.addMethod("_canSeek", "()Z");
    // Returns the stream handle as a Java long, which has the same 64 bits as the std::uint64_t on
    // the native side.
    int open = callbacks.addMethod("_open", "([CI[CII)J");
    // Both write entries name the Java method _write; only the signature, char[] against byte[],
    // selects the overload.
    int writeString = callbacks.addMethod("_write", "(J[C)I");
    int writeBytes = callbacks.addMethod("_write", "(J[B)I");
    int seek = callbacks.addMethod("_seek", "(JJI)I");
    int tell = callbacks.addMethod("_tell", "(J)J");
    // After the handle, the shape indices and the content type come eight pairs of a key array and
    // a value array: boolean, int, double and String, then the same four types with an array per
    // key. The call must pass its arguments in exactly this order, since JNI does not check
    // variadic arguments.
    int logStats = callbacks.addMethod(
        "_logStats", "(J[II[Ljava/lang/String;[Z[Ljava/lang/String;[I[Ljava/lang/String;[D[Ljava/lang/String;"
                     "[Ljava/lang/String;[Ljava/lang/String;[[Z[Ljava/lang/String;[[I[Ljava/lang/String;[[D"
                     "[Ljava/lang/String;[[Ljava/lang/String;)I");
    int close = callbacks.addMethod("_close", "(J[I)I");
    int openSRLError = callbacks.addMethod("_openSRLError", "([C)I");
    int openSRLPrint = callbacks.addMethod("_openSRLPrint", "([C)I");
    int openSRLReport = callbacks.addMethod("_openSRLReport", "([C)I");
    int closeSRLError = callbacks.addMethod("_closeSRLError", "()I");
    int closeSRLPrint = callbacks.addMethod("_closeSRLPrint", "()I");
    int closeSRLReport = callbacks.addMethod("_closeSRLReport", "()I");
    int addModel = callbacks.addMethod("_addModel", "(IJJ[F)I");
    int addReadAttributes = callbacks.addMethod("_addReadAttributes", "(I[C[I)I");
    // The renderer is reached in two steps: this field gives a NativeRender object, whose own long
    // field holds the native value. The intersector and picker are long fields directly on the
    // callbacks object.
    int rendererField = callbacks.addField("renderer", "Lcom/velk/gnr/clients/qn/NativeRender;");

    qnjni::Class nativeRender{"com/velk/gnr/clients/qn/NativeRender"};
    int nativeRendererField = nativeRender.addField("renderer", "J");

    int intersectorField = callbacks.addField("intersector", "J");
    int pickerField = callbacks.addField("picker", "J");

    qnjni::Class shapeTree{"com/velk/gnr/clients/qn/ImmutableShapeTree"};
    // Takes eight ints, and the tree has eight array fields below, the same number as the vectors
    // addShapeTree receives.
    int createShapeTree =
        shapeTree.addStaticMethod("createImmutableShapeTree", "(IIIIIIII)Lcom/velk/gnr/clients/qn/ImmutableShapeTree;");
    int attrDef = shapeTree.addField("attrDef", "[I");
    int offsets = shapeTree.addField("offsets", "[I");
    int shapeData = shapeTree.addField("shapeData", "[I");
    int indices = shapeTree.addField("indices", "[I");
    int stringArrays = shapeTree.addField("stringArrays", "[I");
    int doubleAttributes = shapeTree.addField("doubleAttributes", "[D");
    // A Java char has 16 bits, like the char16_t that addShapeTree receives, so the text needs no
    // change of encoding.
    int stringAttributes = shapeTree.addField("stringAttributes", "[C");
    int boolAttributes = shapeTree.addField("boolAttributes", "[Z");
};

// The element classes of the arrays the bridge makes, and the String(char[]) constructor.
struct ArrayClassTable {
    // NewObjectArray wants the class of the elements, not of the array: java/lang/String makes a
    // String[], while "[Z" makes a boolean[][].
    qnjni::Class string{"java/lang/String"};
    // JNI looks a constructor up under the name <init> with a void result. Building from char[]
    // avoids NewStringUTF, which expects modified UTF-8 and not the standard form.
    int fromChars = string.addMethod("<init>", "([C)V");
    qnjni::Class booleans{"[Z"};
    qnjni::Class ints{"[I"};
    qnjni::Class doubles{"[D"};
    qnjni::Class strings{"[Ljava/lang/String;"};
};

// The factory's seven ints match the seven counts of createMeshWrapper. The start faces have no
// count of their own there, although the wrapper holds an array for them.
struct MeshWrapperClassTable {
    qnjni::Class meshWrapper{"com/velk/gnr/clients/qn/MeshWrapper"};
    int create =
        meshWrapper.addStaticMethod("createEmptyMeshWrapper", "(IIIIIII)Lcom/velk/gnr/clients/qn/MeshWrapper;");
    int name = meshWrapper.addField("name", "Ljava/lang/String;");
    // Coordinates are stored as float even when they arrive as double. Near 500000 neighbouring
    // floats lie 0.03125 apart, so finer detail in large coordinates is lost here.
    int vertices = meshWrapper.addField("vertices", "[F");
    int indices = meshWrapper.addField("indices", "[I");
    int texCoords = meshWrapper.addField("texCoords", "[F");
    int tcIndices = meshWrapper.addField("tcIndices", "[I");
    int counts = meshWrapper.addField("counts", "[I");
    int textures = meshWrapper.addField("textures", "[Ljava/lang/String;");
    int texturesStartFaces = meshWrapper.addField("texturesStartFaces", "[I");
    int holes = meshWrapper.addField("holes", "[I");
};

// Builds the three tables; on a Java thread, so that the application's class loader finds them.
void buildCallbackTables();

// A new MeshWrapper (local reference) of double or single precision coordinates. Throws
// std::runtime_error "Creating MeshWrapper failed!" when the factory gives null or arrays shorter
// than the counts; nothing is written then.
template <class Real>
jobject createMeshWrapper(JNIEnv* env, const char* name, const Real* vertexCoords, std::uint32_t vertexCount,
                          const std::uint32_t* indices, std::uint32_t indexCount, const Real* uvCoords,
                          std::uint32_t uvCount, const std::uint32_t* uvIndices, std::uint32_t uvIndexCount,
                          const std::uint32_t* faceCounts, std::uint32_t faceCount, const char* const* textureNames,
                          std::uint32_t textureCount, const std::uint32_t* textureStartFaces,
                          const std::uint32_t* holes, std::uint32_t holeCount);

// A new String[] (local reference) of UTF-8 texts.
jobjectArray stringArrayFromUTF8(JNIEnv* env, const std::vector<std::string>& texts);
// A new java.lang.String (local reference) of UTF-8 or of wide text.
jstring stringFromUTF8(JNIEnv* env, const char* text);
// The width of wchar_t depends on the platform, 16 bits on Windows and 32 on Linux, while a Java
// char has 16. A character above U+FFFF therefore takes two Java chars.
jstring stringFromWide(JNIEnv* env, const wchar_t* text);

class QNCallbacks : public IQNCallbacks {
public:
    // Keeps `object` (an AbstractCallbacks) weakly and reads its renderer, picker and intersector.
    QNCallbacks(JNIEnv* env, jobject object);
    // Each object owns its weak reference and the stored global references; a copy would delete
    // the same references a second time.
    QNCallbacks(const QNCallbacks&) = delete;
    QNCallbacks& operator=(const QNCallbacks&) = delete;
    // Deletes the weak reference and the global references of entries never fetched.
    ~QNCallbacks() override;

    // The shape index is a size_t here but an int in the Java signatures, so only values up to
    // 2147483647 arrive unchanged.
    gnr::Status generateError(size_t isIndex, gnr::Status status, const wchar_t* message) override;
    gnr::Status assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override;
    gnr::Status srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                         std::int32_t pc, const wchar_t* message) override;
    gnr::Status srlPrint(size_t isIndex, std::int32_t shapeID, const wchar_t* text) override;
    gnr::Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override;
    gnr::Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override;
    gnr::Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* value) override;
    gnr::Status evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override;
    gnr::Status evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override;
    gnr::Status evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) override;
    // The Java method takes the array and one more int. A Java array knows its length, so count
    // needs no parameter of its own, whereas nRows does.
    gnr::Status evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              size_t count, size_t nRows) override;
    gnr::Status evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               size_t count, size_t nRows) override;
    gnr::Status evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* const* values,
                                size_t count, size_t nRows) override;
    // The return value is the coordinate, so a failure can only be told through status, which
    // callers may leave null.
    double srlGetCoord(size_t isIndex, CoordSelector selector, double x, double y, double z,
                       gnr::Status* status = nullptr) override;
    // The Java method answers with an int, which has to be turned into a Continuation for the
    // runtime.
    Continuation progress(float percentageCompleted) override;

    bool canSeek() override;
    // The returned handle identifies the stream in write, seek, tell, logStats and close, so open
    // comes first and close last.
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode openMode, gnr::Status* status = nullptr) override;
    // A Java array length is an int, so a single byte[] can carry at most 2147483647 bytes.
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override;
    // Carries no length, so the text ends at its first null character.
    gnr::Status write(std::uint64_t handle, const wchar_t* text) override;
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override;
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status = nullptr) override;
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount,
                         gnr::ContentType contentType, const gnr::AttributeMap* stats) override;
    // The indices are optional: with the defaults the stream is closed without naming any initial
    // shape.
    gnr::Status close(std::uint64_t handle, const std::uint64_t* isIndices = nullptr, size_t isIndexCount = 0) override;
    // The error, print and report streams have no handle. They are opened by name and closed
    // without an argument, so two open streams of one kind could not be told apart.
    gnr::Status openSRLError(const wchar_t* name) override;
    gnr::Status openSRLPrint(const wchar_t* name) override;
    gnr::Status openSRLReport(const wchar_t* name) override;
    gnr::Status closeSRLError() override;
    gnr::Status closeSRLPrint() override;
    gnr::Status closeSRLReport() override;

    gnr::Status startGeometry(std::size_t initialShapeIndex) override;
    // The faces lie end to end in one index list and faceVertexCounts cuts it up: counts 4 and 3
    // split seven indices into a quad and a triangle.
    gnr::Status addMesh(std::size_t initialShapeIndex, const char* name, const double* vertexCoords,
                        std::uint32_t vertexCount, const std::uint32_t* faceVertexIndices,
                        std::uint32_t faceVertexIndexCount, const double* uvCoords, std::uint32_t uvCount,
                        const std::uint32_t* uvIndices, std::uint32_t uvIndexCount,
                        const std::uint32_t* faceVertexCounts, std::uint32_t faceCount, const char* const* textureNames,
                        std::uint32_t textureNameCount, const std::uint32_t* textureStartFaces,
                        std::uint32_t textureStartFaceCount, const std::uint32_t* holes,
                        std::uint32_t holeCount) override;
    // Unlike the storing slots around it, this one and addReadAttributes have Java methods in the
    // table. bounds comes without a count, so its length is a fixed agreement with the caller.
    gnr::Status addModel(std::size_t initialShapeIndex, std::uint64_t renderHandle, std::uint64_t intersectorHandle,
                         const float* bounds) override;
    gnr::Status addReadAttributes(std::size_t initialShapeIndex, const std::vector<char16_t>& chars,
                                  const std::vector<std::int32_t>& lengths) override;
    // The booleans come as std::uint8_t because std::vector<bool> packs its bits and offers no
    // plain array to copy from; a jboolean is also 8 bits wide.
    gnr::Status addShapeTree(std::size_t initialShapeIndex, const std::vector<std::int32_t>& attrDef,
                             const std::vector<std::int32_t>& offsets, const std::vector<std::int32_t>& shapeData,
                             const std::vector<std::int32_t>& indices, const std::vector<std::int32_t>& stringArrays,
                             const std::vector<double>& doubleAttributes, const std::vector<char16_t>& stringAttributes,
                             const std::vector<std::uint8_t>& boolAttributes) override;
    gnr::Status setPickerHandle(std::size_t initialShapeIndex, std::uint64_t pickerHandle) override;
    // Keys and values travel as parallel vectors, one pair for each of the three types, so both
    // vectors of a pair must keep the same order.
    gnr::Status addShapeAttributes(std::size_t initialShapeIndex, std::int32_t shapeId,
                                   const std::vector<std::string>& boolKeys, const std::vector<std::uint8_t>& bools,
                                   const std::vector<std::string>& floatKeys, const std::vector<double>& floats,
                                   const std::vector<std::string>& stringKeys,
                                   const std::vector<std::string>& strings) override;
    gnr::Status setShapeRenderHandle(std::size_t initialShapeIndex, std::uint64_t renderHandle) override;
    Renderer* getRenderer() override { return mRenderer; }
    Intersector* getIntersector() override { return mIntersector; }
    Picker* getPicker() override { return mPicker; }

    // Whether meshes of an earlier generation still wait to be fetched.
    bool hasGeometry();

    // The fetches of the result natives: each takes its entry out (null, 0 or false when none).
    jobjectArray takeGeometry(JNIEnv* env, std::size_t index);
    jobjectArray takeShapeTree(JNIEnv* env, std::size_t index);
    // Fills an array supplied by the caller, so the result only tells whether an entry was found.
    bool takeShapeAttributes(JNIEnv* env, std::size_t index, std::int32_t shapeId, jobjectArray target);
    std::uint64_t takeRenderHandle(std::size_t index);
    std::uint64_t takePickerHandle(std::size_t index);

private:
    // JNI has a separate call function for each result type, so the caller passes the actual call
    // in as a functor. With no body in this header, the two templates are usable only where their
    // definitions are visible.
    template <class F> bool callJava(const char* slot, int method, F&& call);
    template <class F> gnr::Status callStatus(const char* slot, int method, F&& call);

    // Not mutable, so a method that locks it, hasGeometry included, cannot be const.
    std::mutex mMutex;
    // Stored objects need global references: they are created on one thread and fetched in a later
    // native call, and a local reference is valid in neither case.
    std::map<std::size_t, std::vector<jobject>> mGeometry;
    // Does not keep the Java object alive. It has to be turned into a strong reference before use,
    // which gives null once the object has been collected.
    jweak mJavaObject;
    std::map<std::size_t, std::uint64_t> mPickerHandles;
    // The one store that is not a map: nothing but the position tells its entries apart.
    std::vector<jobject> mShapeTrees;
    // Keyed by initial shape index first and shape id second, since one initial shape can have
    // attributes for many shapes.
    std::map<std::size_t, std::map<std::int32_t, std::vector<jobject>>> mShapeAttributes;
    std::map<std::size_t, std::uint64_t> mRenderHandles;
    const CallbacksMethodTable* mTable;
    // The getters return these three pointers as construction read them, so a later change to the
    // Java fields is not seen.
    Renderer* mRenderer;
    Intersector* mIntersector;
    Picker* mPicker;
};

} // namespace qnbridge
