// A plain shared library that an extension library needs beside it.
extern "C" __attribute__((visibility("default"))) const wchar_t* gnrTestHelperDescription() {
    return L"described by the helper";
}
