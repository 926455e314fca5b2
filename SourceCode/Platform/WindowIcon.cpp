/*
 * Reads a PNG into RGBA bytes and hands them to SDL as the window's icon; when a step fails it
 * logs a warning and leaves the window as it was.
 */
#include "WindowIcon.h"

#include "ImageCodec.h"
#include "QNFileManager.h"
#include "QNLog.h"

#include <SDL.h>

#include <vector>

std::string WindowIconPath()
{
    return _QNFileManager::AssetsFolder() + "/window_icon.png";
}

bool SetWindowIcon(SDL_Window* window, const std::string& path)
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    if (window == nullptr || !ImageCodec::ReadPngStraight(path, width, height, rgba))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "No window icon: cannot read %s", path.c_str());
        return false;
    }
    // The surface borrows the memory of rgba, so the vector must outlive it; a row takes width * 4
    // bytes, 256 for a picture 64 pixels wide.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "No window icon: %s", SDL_GetError());
        return false;
    }
    // SDL copies the pixels into the window's property.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return true;
}
