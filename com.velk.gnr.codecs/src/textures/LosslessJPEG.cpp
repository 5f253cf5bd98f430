/*
 * Rewrites a texture's source JPEG through libjpeg without going back to pixels.
 * transformSourceJPEG drives it: it fetches the source bytes, probes them, decides whether a flip
 * or a new header is needed, and writes the result. A false return means nothing was written and
 * another path has to encode the texture. The libjpeg work sits in two functions, probe and
 * runTransform, which turn the library's fatal errors into a false result by a long jump. Because
 * such a jump runs no destructors, C++ objects that own memory stay in their callers.
 */
#include "textures/LosslessJPEG.h"

#include "common/OutputCallbacksCast.h"
#include "common/TextureOutputHandle.h"
#include "common/raster/TextureEncoderOptions.h"
#include "textures/GDALEncodeFunctions.h"
#include "textures/JPGOptions.h"
#include "textures/TextureEncoders.h"

#include "gnrx/DataBackend.h"
#include "gnrx/StatusException.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

bool TextureEncoderOptions::needsFlip(const gnr::AttributeMap* options, const gnrx::Texture& texture) {
    // The inequality acts as an exclusive or: a requested flip on a texture already stored bottom
    // first needs no work, while the same texture without the request does.
    return TextureOptions::read(options).textureFlipH != GDAL::isStoredBottomFirst(texture);
}

namespace textures {

namespace {

// The standard error manager whose fatal exit jumps back to the set point.
struct JumpingError {
    // Must stay the first member: libjpeg hands back a pointer to this manager, and jumpBack casts
    // it to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. libjpeg requires that
// error_exit does not return, so the jump is the way out; the 1 makes setjmp come back non-zero
// and enter the cleanup branch.
void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingError*>(info->err)->jump, 1);
}

// Has to run before jpeg_read_header, since libjpeg drops markers it was not told to keep. The
// limit 0xFFFF never truncates: a marker's length field has 16 bits and counts its own two,
// leaving at most 65533 bytes of data. The loop covers APP0 to APP15.
void saveAllMarkers(j_decompress_ptr info) {
    jpeg_save_markers(info, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(info, JPEG_APP0 + m, 0xFFFF);
}

bool isJFIF(const jpeg_marker_struct& marker) {
    // The five compared bytes are the four letters and the terminating zero, so an APP0 with a
    // longer identifier such as "JFIFX" does not match.
    return marker.marker == JPEG_APP0 && marker.data_length >= 5 && std::memcmp(marker.data, "JFIF", 5) == 0;
}

bool isAdobe(const jpeg_marker_struct& marker) {
    return marker.marker == JPEG_APP0 + 14 && marker.data_length >= 5 && std::memcmp(marker.data, "Adobe", 5) == 0;
}

// What the header probes ask of the saved markers.
enum class Probe { DECODABLE, HAS_APP1, STARTS_WITH_APP0 };

// Only plain data lives in the frames a jump may leave.
bool probe(const std::vector<std::uint8_t>& bytes, Probe what) {
    if (bytes.empty())
        return false;
    jpeg_decompress_struct info;
    JumpingError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &jumpBack;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    saveAllMarkers(&info);
    bool result = false;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        switch (what) {
        case Probe::DECODABLE:
            // Goes beyond the header by starting the decompressor, but reads no scanline, so true
            // does not prove that all the image data is intact.
            result = jpeg_start_decompress(&info) == TRUE;
            break;
        case Probe::HAS_APP1:
            for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr && !result; m = m->next)
                result = m->marker == JPEG_APP0 + 1;
            break;
        case Probe::STARTS_WITH_APP0:
            // Looks at the first saved marker of any APPn or COM kind, so a comment ahead of APP0
            // gives false.
            result = info.marker_list != nullptr && info.marker_list->marker == JPEG_APP0;
            break;
        }
    }
    jpeg_destroy_decompress(&info);
    return result;
}

// Reverses the block rows of every component and negates the coefficients of odd vertical
// frequency: the vertical flip of an image whose height is a whole number of iMCU rows.
void flipCoefficients(j_decompress_ptr info, jvirt_barray_ptr* coefficients) {
    for (int ci = 0; ci < info->num_components; ++ci) {
        const jpeg_component_info& component = info->comp_info[ci];
        const JDIMENSION rows = component.height_in_blocks;
        const JDIMENSION blocks = component.width_in_blocks;
        const std::size_t rowBytes = static_cast<std::size_t>(blocks) * sizeof(JBLOCK);
        // Holds one block row while a pair is swapped. It comes from the decompressor's image
        // pool, so libjpeg releases it with that object, even after an error jump.
        auto* upper = static_cast<JBLOCKROW>(
            (*info->mem->alloc_large)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, rowBytes));
        // Mirroring a block vertically changes the sign of its odd vertical cosine terms and
        // leaves the even ones alone. With DCTSIZE 8, that negates coefficients 8 to 15, 24 to 31,
        // 40 to 47 and 56 to 63 of each block.
        const auto negateOddRows = [&](JBLOCKROW row) {
            for (JDIMENSION b = 0; b < blocks; ++b)
                for (int v = 1; v < DCTSIZE; v += 2)
                    for (int u = 0; u < DCTSIZE; ++u)
                        row[b][v * DCTSIZE + u] = static_cast<JCOEF>(-row[b][v * DCTSIZE + u]);
        };
        // Works inwards from both ends: 4 rows swap as 0 with 3 and 1 with 2, then top 2 exceeds
        // bottom 1 and the loop ends. The test on rows keeps out the wrapped value that rows - 1
        // gives for an empty component, as JDIMENSION is unsigned.
        for (JDIMENSION top = 0, bottom = rows - 1; top <= bottom && rows > 0; ++top, --bottom) {
            JBLOCKARRAY topRow =
                (*info->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(info), coefficients[ci], top, 1, TRUE);
            // With an odd number of rows the middle one keeps its place and only has its signs
            // changed, as row 1 of 3.
            if (top == bottom) {
                negateOddRows(topRow[0]);
                break;
            }
            std::memcpy(upper, topRow[0], rowBytes);
            JBLOCKARRAY bottomRow = (*info->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(info),
                                                                     coefficients[ci], bottom, 1, TRUE);
            negateOddRows(bottomRow[0]);
            negateOddRows(upper);
            // The bottom row's blocks go up, the saved top row's down.
            topRow =
                (*info->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(info), coefficients[ci], top, 1, TRUE);
            bottomRow = (*info->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(info), coefficients[ci], bottom,
                                                         1, TRUE);
            std::memcpy(topRow[0], bottomRow[0], rowBytes);
            std::memcpy(bottomRow[0], upper, rowBytes);
            if (bottom == 0)
                break;
        }
    }
}

struct TransformResult {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Only plain data lives in the frames a jump may leave; both codec objects are destroyed on
// every way out.
bool runTransform(const std::uint8_t* bytes, std::size_t size, JPEGTransform transform, bool forceJFIF,
                  TransformResult& result) {
    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    // One error manager and set point for both objects.
    JumpingError error;
    source.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &jumpBack;
    target.err = &error.manager;
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        std::free(result.buffer);
        result = {};
        return false;
    }
    jpeg_mem_src(&source, bytes, static_cast<unsigned long>(size));
    saveAllMarkers(&source);
    if (jpeg_read_header(&source, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        return false;
    }
    if (transform == TRANSFORM_FLIP_VERTICAL) {
        // "Perfect" only: partial iMCU rows at the bottom edge cannot be flipped in place.
        const unsigned rowsPerIMCU = static_cast<unsigned>(source.max_v_samp_factor) * DCTSIZE;
        // Padding in a partial last row would move to the top of the picture. With a vertical
        // sampling factor of 2 the unit is 16 lines: a height of 480 passes, 1080 leaves 8 and is
        // refused. With a factor of 1 the unit is 8 and 1080 passes.
        if (source.image_height % rowsPerIMCU != 0) {
            jpeg_destroy_compress(&target);
            jpeg_destroy_decompress(&source);
            return false;
        }
    }
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    // Takes over size, sampling and quantization tables, so the coefficients keep their meaning.
    // It also resets the header flags to defaults, which is why write_JFIF_header is set only
    // afterwards.
    jpeg_copy_critical_parameters(&source, &target);
    if (transform == TRANSFORM_FLIP_VERTICAL)
        flipCoefficients(&source, coefficients);
    jpeg_mem_dest(&target, &result.buffer, &result.size);
    if (forceJFIF) {
        // Walks the links rather than the nodes, so the first APP1 can be unlinked even at the
        // head of the list. Its memory stays with the source object. For APP1, APP2 the list then
        // starts with APP2, and the JFIF header is switched on.
        jpeg_saved_marker_ptr* link = &source.marker_list;
        while (*link != nullptr && (*link)->marker != JPEG_APP0 + 1)
            link = &(*link)->next;
        if (*link != nullptr)
            *link = (*link)->next;
        if (source.marker_list == nullptr || source.marker_list->marker != JPEG_APP0)
            target.write_JFIF_header = TRUE;
    }
    jpeg_write_coefficients(&target, coefficients);
    // Markers can only go out between jpeg_write_coefficients, which starts the file, and
    // jpeg_finish_compress.
    for (jpeg_saved_marker_ptr m = source.marker_list; m != nullptr; m = m->next) {
        // The compressor writes its own JFIF and Adobe headers.
        if ((target.write_JFIF_header && isJFIF(*m)) || (target.write_Adobe_marker && isAdobe(*m)))
            continue;
        jpeg_write_marker(&target, static_cast<int>(m->marker), m->data, m->data_length);
    }
    // The coefficients are actually encoded here, from arrays owned by source, so the decompressor
    // must not be finished or destroyed earlier.
    jpeg_finish_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    return true;
}

} // namespace

bool isDecodableJPEG(const std::vector<std::uint8_t>& bytes) {
    return probe(bytes, Probe::DECODABLE);
}

bool hasAPP1Marker(const std::vector<std::uint8_t>& bytes) {
    return probe(bytes, Probe::HAS_APP1);
}

bool startsWithAPP0Marker(const std::vector<std::uint8_t>& bytes) {
    return probe(bytes, Probe::STARTS_WITH_APP0);
}

util::FreeingSizedData transformJPEG(const std::vector<std::uint8_t>& source, JPEGTransform transform, bool forceJFIF) {
    if (source.empty())
        return {};
    TransformResult result;
    if (!runTransform(source.data(), source.size(), transform, forceJFIF, result) || result.size == 0) {
        std::free(result.buffer);
        return {};
    }
    // The buffer was allocated by libjpeg and passes to the returned object, so it is not freed
    // here.
    return util::FreeingSizedData(result.buffer, result.size);
}

std::shared_ptr<const std::vector<std::uint8_t>> readSourceBytes(const gnrx::Texture& texture) {
    try {
        const std::shared_ptr<gnrx::URI> uri = texture.getURI();
        if (!uri)
            return nullptr;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes =
            gnrx::DataBackend::resolveBinaryData(nullptr, uri->getText(), nullptr, nullptr);
        if (!bytes)
            return nullptr;
        // An offset inside the data marks where the JPEG part ends: 4200 in a file of 5000 bytes
        // yields a copy of the first 4200. Zero, or an offset at or past the end, returns the
        // shared bytes uncopied.
        const std::uint64_t n = GDAL::getAlphaMaskOffset(*uri);
        if (n > 0 && n < bytes->size())
            return std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(),
                                                                     bytes->begin() + static_cast<std::ptrdiff_t>(n));
        return bytes;
    } catch (...) {
        return nullptr;
    }
}

bool transformSourceJPEG(const gnrx::Texture& texture, const gnr::AttributeMap* options, gnr::Callbacks* callbacks) {
    // The rewrite keeps the source's pixel dimensions, so it cannot serve a request for a reduced
    // size.
    if (!TextureEncoderOptions::keepsFullResolution(options))
        return false;
    const std::shared_ptr<const std::vector<std::uint8_t>> source = readSourceBytes(texture);
    if (!source || source->empty() || !isDecodableJPEG(*source))
        return false;
    const bool force = TextureEncoderOptions::getForceJFIFHeaders(options);
    util::FreeingSizedData out;
    if (TextureEncoderOptions::needsFlip(options, texture)) {
        out = transformJPEG(*source, TRANSFORM_FLIP_VERTICAL, force);
    } else {
        if (!force)
            return false;
        // Without a flip, a file that already starts with APP0 and has no APP1 would gain nothing
        // from the rewrite.
        if (startsWithAPP0Marker(*source) && !hasAPP1Marker(*source))
            return false;
        out = transformJPEG(*source, TRANSFORM_NONE, true);
    }
    if (out.empty())
        return false;
    // The callbacks are converted only once there is a result to write, so unsuitable ones raise
    // no error on the false returns above.
    gnr::SimpleOutputCallbacks* output = common::toSimpleOutputCallbacks(callbacks);
    const common::TextureOutputHandle handle(output, JPG_ENCODER_ID, TextureEncoderOptions::getJPGTextureName(options),
                                             options);
    // An existing output under "SKIP" ends the texture here: the handle has said so.
    if (!handle.isOpened())
        return true;
    const gnr::Status status = output->write(handle.getHandle(), out.data(), out.size());
    // From here the texture is no longer left to another path: a failed write throws.
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    return true;
}

} // namespace textures
