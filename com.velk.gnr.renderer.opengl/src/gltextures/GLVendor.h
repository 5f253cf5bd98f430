#pragma once

#include <string_view>

namespace renderer {

// The maker of the GL implementation, as far as texture uploads care.
enum class GLVendor : int { Nvidia = 0, Other = 1, Ati = 2, Undetected = 3 };

// GL_VENDOR text, lower-cased (A to Z): starting with "nvidia" is Nvidia, with "ati" Ati, anything
// else Other.
GLVendor classifyGLVendor(std::string_view vendorText);

// Reads GL_VENDOR on the first call with a current context and keeps the answer for the process;
// later calls make no GL call.
GLVendor detectGLVendor();

} // namespace renderer
