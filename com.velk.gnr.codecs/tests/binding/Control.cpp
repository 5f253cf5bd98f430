// Exports lerc_getBlobInfo where the plug-in stands in the other scenarios: the stand-in's call
// binds here, which shows that the probe sees such a binding.
extern "C" unsigned int lerc_getBlobInfo(const unsigned char*, unsigned int, unsigned int*, double*, int, int) {
    return 70;
}
