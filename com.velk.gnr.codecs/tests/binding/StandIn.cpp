// Stands in for another LERC build in the codecs process (as libtiff's LERC is under the raster
// library): it exports the plain lerc_* names and a LercNS class with default visibility, and its
// lerc_decode reaches both through the dynamic linker.
namespace LercNS {
class Lerc2 {
public:
    __attribute__((noinline)) int probe() const;
};
int Lerc2::probe() const {
    return 9;
}
} // namespace LercNS

extern "C" {

unsigned int lerc_computeCompressedSize(const void*, unsigned int, int, int, int, const unsigned char*, double,
                                        unsigned int* numBytes) {
    if (numBytes != nullptr)
        *numBytes = 0;
    return 1;
}

unsigned int lerc_encode(const void*, unsigned int, int, int, int, const unsigned char*, double, unsigned char*,
                         unsigned int, unsigned int* written) {
    if (written != nullptr)
        *written = 0;
    return 1;
}

__attribute__((noinline)) unsigned int lerc_getBlobInfo(const unsigned char*, unsigned int, unsigned int*, double*, int,
                                                        int) {
    return 7;
}

// 1000 + 10 x what lerc_getBlobInfo answers + what the class answers: 1079 when both are ours.
unsigned int lerc_decode(const unsigned char* blob, unsigned int size, unsigned char*, int, int, int, unsigned int,
                         void*) {
    return 1000 + 10 * lerc_getBlobInfo(blob, size, nullptr, nullptr, 0, 0) + LercNS::Lerc2().probe();
}

unsigned int lerc_decodeToDouble(const unsigned char*, unsigned int, unsigned char*, int, int, int, double*) {
    return 1;
}

} // extern "C"
