// Linked into the asset tools of a sanitizer build, which the build runs over a thousand times: the
// leak check at each exit cost more than most of their steps' work. Their tests still check for
// leaks: the test command sets detect_leaks=1 in ASAN_OPTIONS, which comes on top of these.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
