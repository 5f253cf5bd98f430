/*
 * Sorts the GL implementation into a small set of makers by the start of its GL_VENDOR text and
 * remembers the result in one process-wide atomic.
 */
#include "gltextures/GLVendor.h"

#include "gl/GLCalls.h"
#include "util/base/LowerCaseASCII.h"

#include <atomic>
#include <string>

namespace renderer {

namespace {

// Relaxed order is enough because no other data is published through this value; two threads that
// detect at once each classify the text and store their own result.
std::atomic<GLVendor> vendor{GLVendor::Undetected};

} // namespace

GLVendor classifyGLVendor(std::string_view vendorText) {
    const std::string text = util::toLowerASCII(std::string(vendorText));
    if (text.starts_with("nvidia"))
        return GLVendor::Nvidia;
    if (text.starts_with("ati"))
        return GLVendor::Ati;
    return GLVendor::Other;
}

GLVendor detectGLVendor() {
    const GLVendor known = vendor.load(std::memory_order_relaxed);
    if (known != GLVendor::Undetected)
        return known;
    // No text without a current context: answer Other and look again next time.
    const GLubyte* text = gl().GetString(GL_VENDOR);
    if (!text)
        return GLVendor::Other;
    const GLVendor found = classifyGLVendor(reinterpret_cast<const char*>(text));
    vendor.store(found, std::memory_order_relaxed);
    return found;
}

} // namespace renderer
