// The test build's seam: the next call into the file geodatabase library throws.

#include <jni.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace {
std::atomic<int> nextThrow{0};
} // namespace

namespace testseams {
void kovabaseBeforeGdalCall() {
    switch (nextThrow.exchange(0)) {
    case 1:
        throw std::bad_alloc();
    case 2:
        throw std::runtime_error("seam");
    default:
        break;
    }
}
} // namespace testseams

extern "C" JNIEXPORT void JNICALL Java_kbtest_Seam_throwNext(JNIEnv*, jclass, jint kind) {
    nextThrow = kind;
}
