/*
 * Creates the engine core and copies the logical size, content scale, app name and version from
 * the setup into it; Create returns the result as an EngineRoot.
 */
#include "QNCoreRoot.h"

std::unique_ptr<EngineRoot> _QNCoreRoot::Create(const EngineSetup& setup)
{
    return std::make_unique<_QNCoreRoot>(setup);
}

_QNCoreRoot::_QNCoreRoot(const EngineSetup& setup) : _core(std::make_unique<_QNCore>())
{
    _core->width = setup.logicalWidth;
    _core->height = setup.logicalHeight;
    _core->contentScale = setup.contentScale;
    _core->SetAppName(setup.appName.c_str());
    _core->SetVersion(setup.version.c_str());
}
