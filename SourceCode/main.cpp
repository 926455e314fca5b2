#include "AppDelegate.h"
#include "QNCoreRoot.h"

#include <cstdio>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// A sanitizer build's leak check at exit leaves the GL driver's dynamic TLS blocks alone: clang 14's
// runtime now and then records a bogus range for one of them, and its tracer then crashes reading
// it (exit code 1, no leak). Options in ASAN_OPTIONS still come on top.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
#endif

int main(int argc, char** argv)
{
    AppDelegate::Options options;
    std::string error;
    if (!AppDelegate::ParseArguments(argc, argv, options, error))
    {
        std::fputs(AppDelegate::UsageError(error).c_str(), stderr);
        return 2;
    }
    if (options.help)
    {
        std::fputs(AppDelegate::Help().c_str(), stdout);
        return 0;
    }
    if (options.version)
    {
        std::fputs(AppDelegate::Version().c_str(), stdout);
        return 0;
    }
    _QNCoreRoot::PrepareProcess();
    AppDelegate app;
    return app.Run(options, &_QNCoreRoot::Create);
}
