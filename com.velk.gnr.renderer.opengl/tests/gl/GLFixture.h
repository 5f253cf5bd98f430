#pragma once

// What the renderer's GL tests share: a current headless context of 64 x 64 pixels with GLEW's
// entry points loaded, a clean call log, and the default render options and a filled context.

#include "GLCallLog.h"
#include "gl/GLStartup.h"
#include "gltest/GLContext.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gltest {

inline RenderOptions defaultRenderOptions() {
    RenderOptions o{};
    o.minVboSize = 128;
    o.maxVboSize = 32768;
    o.maxNumberVerticesPreTransform = 48;
    o.disableTextureCompression = false;
    o.disableMipmaps = false;
    o.texMaxWidth = 2048;
    o.texMaxHeight = 2048;
    o.pivotLineWidth = 2.0f;
    o.scopeLineWidth = 1.0f;
    return o;
}

// Identity matrices, mode 1, the viewport of the framebuffer.
inline RenderContext identityRenderContext(int width, int height) {
    RenderContext c{};
    c.mLineWidth = 1.0f;
    c.mode = 1;
    c.mViewport[2] = width;
    c.mViewport[3] = height;
    c.mRenderOpaque = true;
    c.mRenderTransparent = true;
    c.mNativeShader = RenderContext::INVALID_GL_NAME;
    c.mNativeShaderBasic = RenderContext::INVALID_GL_NAME;
    c.mReflectionTextureName = RenderContext::INVALID_GL_NAME;
    for (int i = 0; i < 16; i += 5) {
        c.mViewMatrixInverse[i] = 1.0f;
        c.mModelViewMatrix[i] = 1.0;
        c.mProjectionMatrix[i] = 1.0;
    }
    return c;
}

class GLFixture : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<GLContext>(64, 64);
        std::string errors;
        renderer::initGlew(errors);
        EXPECT_EQ(errors, "");
        glCallLog().reset();
    }

    void TearDown() override { context.reset(); }

    std::unique_ptr<GLContext> context;
};

} // namespace gltest
