#pragma once

// The factories' icons: each the Base64 text of a 64 x 64 PNG with 8-bit RGBA samples, defined in
// the folder of its codec (<format>/<Format>Icon.cpp); Icons.cpp holds those that codecs of several
// folders show (the target gnr_codecs_icons, which those codecs link).

namespace codecs {

extern const char* const ICON_LERC_DXT_SHAPEBUFFER; // A: LERC, DXT and shape-buffer codecs
extern const char* const ICON_SCENE_LAYER;          // B: scene layer package encoder
extern const char* const ICON_WEB_SCENE;            // C: web scene encoders
extern const char* const ICON_JPEG;                 // D: JPEG and JPEG-with-alpha encoders
extern const char* const ICON_FBX;                  // E: FBX codecs
extern const char* const ICON_COLLADA;              // F: COLLADA codecs
extern const char* const ICON_GLTF;                 // G: glTF codecs
extern const char* const ICON_TIFF;                 // H: TIFF encoder
extern const char* const ICON_RAW;                  // I: RAW encoder
extern const char* const ICON_PNG;                  // J: PNG encoder
extern const char* const ICON_OBJ_MTL;              // K: OBJ and MTL codecs
extern const char* const ICON_SRL_MATERIAL;         // L: SRL material encoder

} // namespace codecs
