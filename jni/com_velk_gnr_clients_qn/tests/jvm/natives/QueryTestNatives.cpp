// Natives of qntest.QueryNatives: libpng as the independent reader of encoded textures, and direct
// calls of this library's copy of the bridge (the frame seam, raw boolean bytes).
#include "qnjni/Conversions.h"

#include <jni.h>
#include <png.h>

#include <cstring>
#include <vector>

extern "C" {
// The part after the double underscore encodes the parameter types of an overloaded native: `_3C`
// is char[], `L..._2` a class and `J` a long.
JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1readTexturePixelData___3CLjava_nio_ByteBuffer_2J(
    JNIEnv*, jclass, jcharArray, jobject, jlong);
JNIEXPORT jbyteArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1readTextureMetaData___3CJ(JNIEnv*, jclass,
                                                                                               jcharArray, jlong);
JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveFacesDouble(JNIEnv*, jclass, jobject,
                                                                                         jboolean);
}

extern "C" {

// The PNG's pixels as RGB8 rows, top row first; null when libpng refuses the bytes.
JNIEXPORT jbyteArray JNICALL Java_qntest_QueryNatives_decodePNG(JNIEnv* env, jclass, jbyteArray png) {
    const jsize n = env->GetArrayLength(png);
    std::vector<jbyte> bytes(static_cast<std::size_t>(n));
    env->GetByteArrayRegion(png, 0, n, bytes.data());
    png_image image;
    // libpng's simplified interface expects a zeroed struct with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return nullptr;
    }
    image.format = PNG_FORMAT_RGB;
    // The size macro reads the format, so the format has to be set first: at 3 bytes a pixel, a 2
    // x 2 image needs 12 bytes.
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. Without a background colour, transparent pixels
    // are blended onto what the buffer holds, here zeros and thus black.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        // After a successful begin the image owns memory of libpng, which is released here on the
        // failure path.
        png_image_free(&image);
        return nullptr;
    }
    return qnjni::byteArrayFromValues(reinterpret_cast<const jbyte*>(pixels.data()), static_cast<jsize>(pixels.size()));
}

// Calls the exported function directly, with 0 for the trailing long, so the call stays within
// this library and does not pass through the VM's binding of the native.
JNIEXPORT jint JNICALL Java_qntest_QueryNatives_readPixels(JNIEnv* env, jclass cls, jcharArray uri, jobject target) {
    return Java_com_velk_gnr_clients_qn_QNClient__1readTexturePixelData___3CLjava_nio_ByteBuffer_2J(env, cls, uri,
                                                                                                    target, 0);
}

JNIEXPORT jbyteArray JNICALL Java_qntest_QueryNatives_readMetadata(JNIEnv* env, jclass cls, jcharArray uri) {
    return Java_com_velk_gnr_clients_qn_QNClient__1readTextureMetaData___3CJ(env, cls, uri, 0);
}

// The flag is a byte so that Java can send values no boolean has; the cast hands 2 on as 2, not as
// 1.
JNIEXPORT jobject JNICALL Java_qntest_QueryNatives_removeFacesDouble(JNIEnv* env, jclass cls, jobject mesh,
                                                                     jbyte flag) {
    return Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveFacesDouble(env, cls, mesh, static_cast<jboolean>(flag));
}

} // extern "C"
