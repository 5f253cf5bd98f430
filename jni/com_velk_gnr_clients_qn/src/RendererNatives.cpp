// The renderer natives of QNClient: renderers created, worked and destroyed, render handles moved
// and disposed, and frames drawn from the Java view state (a T3DContext and plain arguments).
//
// Array lengths and the view state's objects are checked before anything is pinned: a violation
// throws std::out_of_range naming the argument, which the frame logs. A handle of 0 is refused by
// the queue natives; a non-zero handle whose renderer the renderer no longer knows is skipped.
#include "src/Frame.h"
#include "src/PreferenceStore.h"
#include "src/ViewportSupport.h"

#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/Log.h"

#include "renderer/Renderer.h"

#include <jni.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

using namespace qnbridge;

namespace {

// Spelled out because the frame body of _render is a lambda, where __func__ would give the
// lambda's operator() and not the exported symbol the log messages name.
const char* const RENDER = "Java_com_velk_gnr_clients_qn_QNClient__1render";

// Members are initialised in declaration order, so each class must stand before the addField calls
// made on it. The ints are indices, good only with the class that issued them: colourValues goes
// with colour, the others with context.
struct T3DContextClassTable {
    qnjni::Class context{"org/tarnwick/lib3d2/T3DContext"};
    int lineWidth = context.addField("lineWidth", "F");
    int viewport = context.addField("viewport", "[I");
    int backgroundColor = context.addField("backgroundColor", "Lorg/tarnwick/lib3d2/T3DColor;");
    int wireframeColor = context.addField("wireframeColor", "Lorg/tarnwick/lib3d2/T3DColor;");
    int wireframeSelColor = context.addField("wireframeSelColor", "Lorg/tarnwick/lib3d2/T3DColor;");
    int wireframeSel2Color = context.addField("wireframeSel2Color", "Lorg/tarnwick/lib3d2/T3DColor;");
    int highlightColor = context.addField("highlightColor", "Lorg/tarnwick/lib3d2/T3DColor;");
    qnjni::Class colour{"org/tarnwick/lib3d2/T3DColor"};
    int colourValues = colour.addField("color", "[F");
};

const T3DContextClassTable& t3dTable() {
    return qnjni::classTable<T3DContextClassTable>();
}

// Turns a table index into a field ID. The JNI field getters do not test the ID they are given, so
// a null one is stopped here by an exception before it reaches the JVM.
jfieldID requireField(const qnjni::Class& type, int index) {
    jfieldID id = type.field(index);
    if (id == nullptr) {
        throw std::runtime_error("T3DContext classes are missing");
    }
    return id;
}

// Options go back through releaseRenderOptions and not delete; held in the unique_ptr, they also
// do so when processQueue or render throws.
struct OptionsRelease {
    void operator()(RenderOptions* options) const { releaseRenderOptions(options); }
};
using OptionsPtr = std::unique_ptr<RenderOptions, OptionsRelease>;

OptionsPtr currentOptions() {
    return OptionsPtr(preferenceStore().createRenderOptions());
}

// Reverses the casts of _createRenderer; the step through uintptr_t keeps the conversion right
// where pointers are narrower than jlong. Nothing is looked up, so the value must be one that
// _createRenderer returned and _destroyRenderer has not yet taken.
Renderer* rendererOf(jlong renderer) {
    return reinterpret_cast<Renderer*>(static_cast<std::uintptr_t>(renderer));
}

// The first three elements of the colour object in `field`.
void readColour(JNIEnv* env, jobject context, int field, const char* name, float* out) {
    const T3DContextClassTable& t = t3dTable();
    jobject colour = env->GetObjectField(context, requireField(t.context, field));
    if (colour == nullptr) {
        refuseArgument("_render", name, 0, true);
    }
    auto values = static_cast<jfloatArray>(env->GetObjectField(colour, requireField(t.colour, t.colourValues)));
    // The array has a local reference of its own, so the colour object's can go at once instead of
    // piling up over the five colours of a frame.
    env->DeleteLocalRef(colour);
    if (values == nullptr) {
        refuseArgument("_render", name, 3, true);
    }
    const jsize length = env->GetArrayLength(values);
    // A longer array is accepted and its rest ignored: of {0.1, 0.2, 0.3, 1.0} the first three are
    // copied. Two elements are refused, as the region copy below would raise a Java exception for
    // a range past the end.
    if (length < 3) {
        env->DeleteLocalRef(values);
        refuseArgument("_render", name, 3, false);
    }
    env->GetFloatArrayRegion(values, 0, 3, out);
    env->DeleteLocalRef(values);
}

// Line width, viewport and the five colours of the T3DContext (checked before anything is read).
void readViewState(JNIEnv* env, jobject t3d, RenderContext& context) {
    if (t3d == nullptr) {
        refuseArgument("_render", "T3DContext", 0, true);
    }
    const T3DContextClassTable& t = t3dTable();
    // From here each item is tested just before it is copied, so a refusal halfway leaves context
    // partly filled. That does no harm in _render, whose context is a local dropped with the
    // exception.
    context.mLineWidth = env->GetFloatField(t3d, requireField(t.context, t.lineWidth));
    auto viewport = static_cast<jintArray>(env->GetObjectField(t3d, requireField(t.context, t.viewport)));
    if (viewport == nullptr || env->GetArrayLength(viewport) < 4) {
        // Noted before the reference is deleted, so that the message can tell a missing viewport
        // from one of, say, two elements.
        const bool isNull = viewport == nullptr;
        if (viewport != nullptr) {
            env->DeleteLocalRef(viewport);
        }
        refuseArgument("_render", "viewport", 4, isNull);
    }
    env->GetIntArrayRegion(viewport, 0, 4, context.mViewport);
    env->DeleteLocalRef(viewport);
    readColour(env, t3d, t.backgroundColor, "backgroundColor", context.backgroundColor);
    readColour(env, t3d, t.wireframeColor, "wireframeColor", context.wireframeColor);
    readColour(env, t3d, t.wireframeSelColor, "wireframeSelColor", context.wireframeSelColor);
    readColour(env, t3d, t.wireframeSel2Color, "wireframeSel2Color", context.wireframeSel2Color);
    readColour(env, t3d, t.highlightColor, "highlightColor", context.highlightColor);
}

// The renderer a frame draws with, found before the frame so that running out of memory can
// clear its queue: the renderer argument, else the renderer of the first handle. Never throws.
Renderer* frameRenderer(JNIEnv* env, jlong renderer, jlongArray handles, jint count) noexcept {
    if (renderer != 0) {
        return rendererOf(renderer);
    }
    if (count <= 0 || handles == nullptr || env->GetArrayLength(handles) < 1) {
        return nullptr;
    }
    jlong first = 0;
    // One element is copied, without pinning. The other handles have no say: a frame given by
    // handles alone is drawn by the renderer of handles[0].
    env->GetLongArrayRegion(handles, 0, 1, &first);
    // An exception leaving a noexcept function would end the process; with null instead, _render
    // reports an invalid renderer.
    try {
        return Renderer::getAssociatedRenderer(static_cast<std::uint64_t>(first));
    } catch (...) {
        return nullptr;
    }
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createRenderer(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&]() -> jlong {
        // Called for its effect, before the renderer exists: if the table cannot be had and this
        // throws, no renderer is left without an owner.
        t3dTable();
        return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(Renderer::createRenderer()));
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyRenderer(JNIEnv* env, jclass, jlong renderer) {
    // A handle of 0 is a quiet no-op here and in _abortRenderer, while the queue natives leave it
    // to their frame.
    if (renderer == 0) {
        return;
    }
    framedVoid<FrameKind::A>(env, __func__, renderer, [&]() {
        // Destroyed also when working the queue fails.
        std::unique_ptr<Renderer> owned(rendererOf(renderer));
        // Declared after owned, so the options are released before the renderer is deleted.
        OptionsPtr options = currentOptions();
        owned->processQueue(*options);
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1abortRenderer(JNIEnv* env, jclass, jlong renderer) {
    if (renderer == 0) {
        return;
    }
    framedVoid<FrameKind::A>(env, __func__, renderer, [&]() { rendererOf(renderer)->abort(); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1processRenderQueue(JNIEnv* env, jclass, jlong renderer) {
    // The body has no test for 0 because the frame is given the handle and refuses it first.
    framedVoid<FrameKind::H_B>(env, __func__, renderer, [&]() {
        OptionsPtr options = currentOptions();
        rendererOf(renderer)->processQueue(*options);
    });
}

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getRenderQueueSize(JNIEnv* env, jclass, jlong renderer) {
    // 0 is also the neutral result, so Java cannot tell an empty queue from a refused handle or a
    // failed call.
    return framed<FrameKind::H_A>(env, __func__, renderer, jint(0),
                                  [&]() { return queueSizeToJava(rendererOf(renderer)->getQueueSize()); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1setRendererEditModelAlpha(JNIEnv* env, jclass,
                                                                                         jlong renderer, jfloat alpha) {
    framedVoid<FrameKind::H_A>(env, __func__, renderer, [&]() { rendererOf(renderer)->setSpecialAlpha(alpha); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1relocateRenderHandle(JNIEnv* env, jclass, jlong handle,
                                                                                    jdouble x, jdouble y, jdouble z) {
    // The handle names a group of entries, not a renderer: its renderer is looked up, then the
    // handle is passed on as the group's key. Coordinates lose precision on the way to float:
    // 16777217.0 arrives as 16777216.
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&]() {
        const auto h = static_cast<std::uint64_t>(handle);
        if (Renderer* r = Renderer::getAssociatedRenderer(h)) {
            r->relocateGroupEntries(h, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        }
    });
}

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1disposeRenderHandles(JNIEnv* env, jclass,
                                                                                    jlongArray handles, jint count) {
    // 0 stands for success, an empty call included; 1 is the neutral result of a failed one.
    return framed<FrameKind::A>(env, __func__, jint(1), [&]() -> jint {
        if (count <= 0) {
            return 0;
        }
        // Must come before the pinning: the loop reads count raw elements with no other bound.
        requireLength(env, handles, count, "_disposeRenderHandles", "handles");
        PinnedArgument<long long> pinned(handles, qnjni::FREE_WITHOUT_COPY);
        const jlong* values = pinned.elements();
        for (jint i = 0; i < count; ++i) {
            const auto h = static_cast<std::uint64_t>(values[i]);
            if (h == 0) {
                continue;
            }
            // Looked up for each handle, so one call may mix the handles of several renderers.
            // With {5, 0, 9} and count 3, the 0 is passed over and 5 and 9 each go to their own
            // renderer.
            if (Renderer* r = Renderer::getAssociatedRenderer(h)) {
                r->disposeGroupEntries(h);
            }
        }
        return 0;
    });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1render(
    JNIEnv* env, jclass, jlong renderer, jlongArray handles, jintArray renderBits, jint count, jobject t3d,
    jint nativeShader, jint nativeShaderBasic, jfloat wireframeOffsetFactor, jfloat wireframeOffsetUnits,
    jboolean wireframeOnShaded, jboolean twoSidedLighting, jint mode, jdoubleArray modelViewMatrix,
    jdoubleArray projectionMatrix, jint reflectionTextureName, jfloatArray viewMatrixInverse, jint panoramaVisible,
    jboolean drawOpaque, jboolean drawTransparent, jboolean processQueue) {
    Renderer* const found = frameRenderer(env, renderer, handles, count);
    return framedWith<FrameKind::B>(
        env, RENDER, jlong(1), jlong(0),
        [found]() {
            if (found != nullptr) {
                found->clearQueue();
            }
        },
        [&]() -> jlong {
            // Neither a renderer nor handles is an idle frame, not an error. A renderer with count
            // 0 goes on to render with null arrays and n = 0, and can still be told to process its
            // queue.
            if (renderer == 0 && count <= 0) {
                return 0;
            }
            if (count > 0) {
                requireLength(env, handles, count, "_render", "handles");
                requireLength(env, renderBits, count, "_render", "render bits");
            }
            // A null matrix is allowed and becomes the identity below; an array that is present
            // must hold 16 elements.
            requireLengthOrNull(env, modelViewMatrix, 16, "_render", "model-view matrix");
            requireLengthOrNull(env, projectionMatrix, 16, "_render", "projection matrix");
            requireLengthOrNull(env, viewMatrixInverse, 16, "_render", "inverse view matrix");
            // Null here means that renderer is 0 and no renderer was found for the first handle.
            if (found == nullptr) {
                bridgeLog().error(false, "Fatal error in %s: invalid renderer.", RENDER);
                return 0;
            }
            RenderContext context{};
            // Read ahead of the shader test, so a bad T3DContext is reported even for a frame that
            // then draws nothing.
            readViewState(env, t3d, context);
            // Returning here also leaves the queue unworked, whatever processQueue says.
            if (nativeShader == RenderContext::INVALID_GL_NAME) {
                return 0;
            }
            context.mode = mode;
            context.wireframeOnShaded = wireframeOnShaded == 1;
            context.mTwoSidedLighting = twoSidedLighting == 1;
            context.mWireframeOffsetFactor = wireframeOffsetFactor;
            context.mWireframeOffsetUnits = wireframeOffsetUnits;
            context.mNativeShader = nativeShader;
            context.mNativeShaderBasic = nativeShaderBasic;
            matrixOrIdentity(modelViewMatrix, context.mModelViewMatrix);
            matrixOrIdentity(projectionMatrix, context.mProjectionMatrix);
            context.mReflectionTextureName = reflectionTextureName;
            matrixOrIdentity(viewMatrixInverse, context.mViewMatrixInverse);
            // panoramaVisible is a jint, unlike the jboolean flags around it: a value other than
            // 1, such as 2, counts as not visible.
            context.mPanoramaVisible = panoramaVisible == 1;
            context.mRenderOpaque = drawOpaque == 1;
            context.mRenderTransparent = drawTransparent == 1;
            context.mProcessQueue = processQueue == 1;

            OptionsPtr options = currentOptions();
            // With no handles the two arrays were not checked above, so null is passed in their
            // place and they stay untouched.
            PinnedArgument<long long> pinnedHandles(count > 0 ? handles : nullptr, qnjni::FREE_WITHOUT_COPY);
            PinnedArgument<int> pinnedBits(count > 0 ? renderBits : nullptr, qnjni::FREE_WITHOUT_COPY);
            const std::uint64_t* h = nullptr;
            const std::uint32_t* b = nullptr;
            if (count > 0) {
                // The casts change the sign, not the width, so every bit is kept. The pointers are
                // good only while pinnedHandles and pinnedBits live.
                h = reinterpret_cast<const std::uint64_t*>(pinnedHandles.elements());
                b = reinterpret_cast<const std::uint32_t*>(pinnedBits.elements());
            }
            int enabled = 0;
            int selected = 0;
            const std::uint64_t n = count > 0 ? static_cast<std::uint64_t>(count) : 0;
            // A failed render is logged and not thrown: the counters, which start at 0, are
            // returned all the same. A null getLastError leaves nothing to log.
            if (!found->render(h, b, n, *options, context, &enabled, &selected)) {
                if (const char* error = found->getLastError()) {
                    bridgeLog().error(false, "GL render error in %s: [%s]", RENDER, error);
                }
            }
            return packCounters(static_cast<std::uint32_t>(enabled), static_cast<std::uint32_t>(selected));
        });
}

} // extern "C"
