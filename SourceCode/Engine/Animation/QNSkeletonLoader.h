#pragma once

#include "SkeletonData.h"

#include <memory>

class _QNGUISkeletalAtlas;

// Reads "<name>.json" (packaged assets or downloads, as the resource packs place it) with the
// atlas's regions. False, with a logged reason, when the atlas is null or the file is missing or bad.
bool LoadSkeletonData(std::unique_ptr<skel::SkeletonData>& out, const _QNGUISkeletalAtlas* atlas, const char* name);
// Whether the data has an animation of that name; false for null data or name.
bool SkeletonHasAnimation(const skel::SkeletonData* data, const char* name);
