#include "AppDelegate.h"
#include "DeviceClass.h"
#include "EngineRoot.h"
#include "QNCoreRoot.h"
#include "QNGUIComponent.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNRenderer.h"
#include "QNTextureManager.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The packaged assets: $VELMORA_ASSET_DIR, else share/velmora next to the binary (the build tree).
std::string AssetFolder()
{
    if (const char* dir = std::getenv("VELMORA_ASSET_DIR"))
        return dir;
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "share/velmora";
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/')) + "/share/velmora";
}

// Stands in for the engine root until it is built: starts the renderer and the texture manager on
// the view's context and shows a small scene of components.
class SceneRoot : public EngineRoot
{
public:
    explicit SceneRoot(const EngineSetup& setup) : _setup(setup) {}

    ~SceneRoot() override
    {
        _QNRenderer::SetFrameContent(nullptr, nullptr);
        _root.reset();
        if (g_QNTextureManager == _textures.get())
            g_QNTextureManager = nullptr;
        _textures.reset();
        if (g_QNRenderer == _renderer.get())
            g_QNRenderer = nullptr;
    }

    void Init() override
    {
        _textures = std::make_unique<_QNTextureManager>();
        g_QNTextureManager = _textures.get();
        _renderer = std::make_unique<_QNRenderer>();
        g_QNRenderer = _renderer.get();
        float s = _setup.contentScale;
        _renderer->SetViewport(0, 0, _setup.logicalWidth * s, _setup.logicalHeight * s, s);
        _QNGUIComponent::SetScreen(_setup.logicalWidth, _setup.logicalHeight, s);
        _QNTexture2D::SetFolders({AssetFolder(), "", ""});
        std::string atlas = "atlas_test~" + GetScaleSuffix() + "~" + GetDeviceSuffix() + ".xml";
        _textures->LoadAtlas(atlas.c_str(), 1);
        BuildScene();
        _QNRenderer::SetFrameContent([](void* user) { static_cast<SceneRoot*>(user)->_root->Draw(); }, this);
    }

    void Update(float seconds) override
    {
        _time += seconds;
        if (_spinner)
            _spinner->SetRotation(_time * 90.0f);
        _root->Update(seconds);
    }

    void Draw() override { _renderer->DrawFrame(); }

private:
    void BuildScene()
    {
        _root = std::make_unique<_QNGUIComponent>();
        _root->SetSize(_setup.logicalWidth, _setup.logicalHeight);
        float corners[16] = {20, 30, 70, 255, 20, 30, 70, 255, 60, 20, 40, 255, 60, 20, 40, 255};
        _root->SetCornerColors(corners);

        auto* frame = new _QNGUIStretchedImage();
        frame->SetMargins(20, 20, 20, 20);
        _QNStretchedImageDescription d;
        d.SetImage("test_frame.png");
        d.leftWidth = d.middleWidth = d.rightWidth = 10;
        d.topHeight = d.middleHeight = d.bottomHeight = 10;
        d.tileMiddle = true;
        frame->Apply(d);
        frame->SetPartsColor(255, 255, 255, 200);
        _root->AddSubview(frame);

        const char* names[] = {"test_quads.png", "test_arrow.png", "test_dot.png", "test_bar.png"};
        for (int i = 0; i < 4; ++i)
        {
            auto* image = new _QNGUIImage();
            image->SetImage(names[i]);
            image->SizeToImage();
            image->SetPosition(60.0f + i * 110.0f, 60.0f);
            _root->AddSubview(image);
        }
        _spinner = new _QNGUIImage();
        _spinner->SetImage("test_arrow.png");
        _spinner->SizeToImage();
        _spinner->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, 40);
        _root->AddSubview(_spinner);
    }

    EngineSetup _setup;
    std::unique_ptr<_QNTextureManager> _textures;
    std::unique_ptr<_QNRenderer> _renderer;
    std::unique_ptr<_QNGUIComponent> _root;
    _QNGUIImage* _spinner = nullptr;
    float _time = 0.0f;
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
    return app.Run(options, &_QNCoreRoot::Create);
}
