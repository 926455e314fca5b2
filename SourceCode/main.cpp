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
