// Linked into every test program of a sanitizer build. The leak check at exit leaves dynamic TLS
// blocks (the GL driver's) alone: clang 14's runtime now and then takes a malloc'd block for an old
// glibc header, records a bogus range, and its tracer crashes reading it (exit code 1, no leak, the
// test body passed). Options in ASAN_OPTIONS still come on top.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
