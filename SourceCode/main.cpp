#include "AppDelegate.h"
#include "EngineRoot.h"
#include "QNRenderer.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Stands in for the engine root until it is built: starts the renderer on the view's context and
// draws a frame of it every tick.
class SceneRoot : public EngineRoot
{
public:
    explicit SceneRoot(const EngineSetup& setup) : _setup(setup) {}

    void Init() override
    {
        _renderer = std::make_unique<_QNRenderer>();
        g_QNRenderer = _renderer.get();
        _renderer->SetViewport(0, 0, _setup.logicalWidth * _setup.contentScale,
                               _setup.logicalHeight * _setup.contentScale, _setup.contentScale);
    }
    ~SceneRoot() override
    {
        if (g_QNRenderer == _renderer.get())
            g_QNRenderer = nullptr;
    }
    void Update(float) override {}
    void Draw() override { _renderer->DrawFrame(); }

private:
    EngineSetup _setup;
    std::unique_ptr<_QNRenderer> _renderer;
};

}  // namespace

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
    return app.Run(options, [](const EngineSetup& setup) { return std::make_unique<SceneRoot>(setup); });
}
