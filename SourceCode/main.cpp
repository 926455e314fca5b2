#include "AppDelegate.h"
#include "GLViewController.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNLog.h"
#include "QNOptions.h"
#include "QNScreenFactory.h"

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
    _QNLog::Instance().SetEcho(stderr);
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    // A new language builds every service again, in process, on the same window.
    _QNOptions::SetRestartHook([] {
        if (MainViewController)
            MainViewController->resetCore();
    });
    AppDelegate app;
    return app.Run(options, &_QNCoreRoot::Create);
}
