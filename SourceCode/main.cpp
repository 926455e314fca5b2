#include "AppDelegate.h"
#include "QNCoreRoot.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    AppDelegate::Options options;
    std::string error;
    if (!AppDelegate::ParseArguments(argc, argv, options, error))
    {
        std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), AppDelegate::Usage());
        return 2;
    }
    if (options.help)
    {
        std::fputs(AppDelegate::Usage(), stdout);
        return 0;
    }
    AppDelegate app;
    return app.Run(options, &_QNCoreRoot::Create);
}
