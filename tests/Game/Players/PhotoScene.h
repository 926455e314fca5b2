/*
 * Gives photo tests a complete download path without a real server. SetUp writes a sources
 * document that points at the loopback server, loads it into the settings and directs textures to
 * the test's folders. A test then serves a picture, asks a widget for it and calls Settle, which
 * runs frames and HTTP results together until the queries are finished.
 */
#pragma once

#include "HTTPMainQueue.h"
#include "ImageCodec.h"
#include "LoopbackHttpServer.h"
#include "PlayersScene.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNSettings.h"
#include "QNTexture2D.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

// Players' widgets with photos: a loopback server holds the photo folder and the upload address,
// and the documents and caches live in a folder of the test.
struct PhotoScene : PlayersScene
{
    using PlayersScene::PlayersScene;

    void SetUp() override
    {
        PlayersScene::SetUp();
        folders = std::make_unique<TestFolders>();
        root = folders->root;
        std::filesystem::create_directories(root / "served");
        g_QNHTTPManager = &http;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before LoadDocuments reads it.
        std::ofstream(root / "data" / "Downloads" / "sources.xml")
            << "<sources><source name=\"UploadDirectory\" path=\"" << server.Url("/photos") << "\"/>"
            << "<source name=\"UploadFile\" path=\"" << server.Url("/upload") << "\"/></sources>";
        settings.LoadDocuments(_QNFileManager::kLocationDownloads);
        g_QNSettings = &settings;
        _QNTexture2D::SetFolders({SceneHost::AssetDir(), (root / "cache").string(), (root / "data/Downloads").string()});
    }
    void TearDown() override
    {
        PlayersScene::TearDown();
        g_QNSettings = nullptr;
        g_QNHTTPManager = nullptr;
        // The folders go last, after the globals that lead to them have been cleared.
        folders.reset();
    }

    // A picture served at /photos/<name>: a vertical gradient of the colour.
    void ServePhoto(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        const int size = 48;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
                // The shade runs from 0.6 in the top row to about 0.99 in the bottom one, so a
                // channel cannot overflow: 200 becomes 120 at the top and 198 at the bottom.
                const float shade = 0.6f + 0.4f * static_cast<float>(y) / size;
                p[0] = static_cast<std::uint8_t>(r * shade);
                p[1] = static_cast<std::uint8_t>(g * shade);
                p[2] = static_cast<std::uint8_t>(b * shade);
                p[3] = 255;
            }
        const std::filesystem::path path = root / "served" / name;
        // A failed ASSERT leaves only this helper; the calling test goes on without the picture
        // being served.
        ASSERT_TRUE(ImageCodec::WritePng(path.string(), rgba.data(), size, size));
        server.ServeFile("/photos/" + name, path.string());
    }
    bool Cached(const std::string& name) const { return std::filesystem::exists(root / "cache" / name); }

    // Frames and HTTP results until no query is left.
    bool Settle()
    {
        const bool done = queue.PumpUntil([&] {
            Frame();
            return http.GetLiveQueryCount() == 0;
        });
        // Plays 30 more frames for what the last result started. The return value was fixed before
        // and tells only whether the queries ended.
        Frames(30);
        return done;
    }

    std::unique_ptr<TestFolders> folders;
    std::filesystem::path root;
    testsupport::MainQueue queue;
    LoopbackHttpServer server;
    // Members are destroyed in reverse order, so the manager goes before the server it talks to.
    _QNHTTPManager http;
    _QNSettings settings;
};
