// A library that needs the codecs plug-in (or the control library) and then the stand-in, so
// that both are in its load scope in that order.
extern "C" int gnr_lerc_scope_marker() {
    return 1;
}
