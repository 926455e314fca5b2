/*
 * Plays cached skeletal animations on a component and draws the skeleton in batches. Load builds
 * the skeleton and its animation state from shared data, Play starts or queues entries, and Update
 * advances the state and poses the skeleton. DrawSelf walks the slots in draw order, and Append
 * gathers their triangles until a change of blend mode or texture makes Flush issue a draw call.
 * The records in _playing and _listeners are keyed by track entry and go away with the entry's
 * dispose event. Callbacks may delete the component, so a shared flag tells running methods
 * whether members still exist.
 */
#include "QNGUISkeletalAnimation.h"

#include "AnimationState.h"
#include "QNGUIAnimationManager.h"
#include "QNRenderer.h"
#include "QNSkeletonLoader.h"
#include "QNTextureManager.h"
#include "Skeleton.h"
#include "SkeletonClipping.h"

#include <cstddef>

namespace
{

// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
// Indices are 16-bit: a batch never holds more vertices than they can name.
constexpr std::size_t kMaxBatchVertices = 65535;

int BlendCode(skel::BlendMode mode)
{
    switch (mode)
    {
    case skel::BlendMode::Additive:
        return kSkeletalBlendAdditive;
    case skel::BlendMode::Multiply:
        return kSkeletalBlendMultiply;
    case skel::BlendMode::Screen:
        return kSkeletalBlendScreen;
    case skel::BlendMode::Normal:
        break;
    }
    return kSkeletalBlendNormal;
}

// The factors expect premultiplied source colours. With source 0.5 at alpha 0.5 over a destination
// of 0.8, normal gives 0.5 + 0.8 * 0.5 = 0.9, additive gives 1.3, which a normalised target clamps
// to 1, and multiply gives 0.5 * 0.8 + 0.8 * 0.5 = 0.8.
void BlendFactors(int code, GLenum& source, GLenum& destination)
{
    switch (code)
    {
    case kSkeletalBlendAdditive:
        source = GL_ONE, destination = GL_ONE;
        return;
    case kSkeletalBlendMultiply:
        source = GL_DST_COLOR, destination = GL_ONE_MINUS_SRC_ALPHA;
        return;
    case kSkeletalBlendScreen:
        source = GL_ONE, destination = GL_ONE_MINUS_SRC_COLOR;
        return;
    default:
        source = GL_ONE, destination = GL_ONE_MINUS_SRC_ALPHA;
    }
}

}  // namespace

_QNGUISkeletalAnimation::_QNGUISkeletalAnimation() : _alive(std::make_shared<bool>(true))
{
    _worldVertices.reserve(1000);
}

_QNGUISkeletalAnimation::~_QNGUISkeletalAnimation()
{
    *_alive = false;
    // The flag is cleared first: an Update or OnAnimationEvent still on the stack holds its own
    // copy and returns without touching members.
    Unload();
}

void _QNGUISkeletalAnimation::Unload()
{
    // Frees only what the component owns: the skeleton data belongs to the manager's cache, which
    // may be gone already at shutdown.
    _state.reset();
    // The state was built on a raw pointer to this mix data, so it has to be destroyed before it.
    _stateData.reset();
    _skeleton.reset();
    _clipper.reset();
    _playing.clear();
    _listeners.clear();
    _worldVertices.clear();
    _data = nullptr;
    // The textures outlive the cache, not the texture manager.
    if (g_QNTextureManager)
        for (_QNTexture2D* page : _heldPages)
            page->Unhold();
    _heldPages.clear();
    if (_buffers[0] || _buffers[1])
    {
        glDeleteBuffers(2, _buffers);
        // GL may hand out the same buffer names again, so the state cache must forget them or it
        // could take a new buffer for one already bound.
        _QNRenderer::GLState().BufferDeleted(_buffers[0]);
        _QNRenderer::GLState().BufferDeleted(_buffers[1]);
        _buffers[0] = _buffers[1] = 0;
    }
}

void _QNGUISkeletalAnimation::Load(const char* skeletonName, const char* atlasName)
{
    Unload();
    _skeletonName = skeletonName ? skeletonName : "";
    _atlasName = atlasName ? atlasName : "";
    // Created before the data is looked up, so even a failed load owns buffers until the next
    // Unload.
    glGenBuffers(2, _buffers);
    _clipper = std::make_unique<skel::SkeletonClipping>();
    _data = g_QNGUIAnimationManager ? g_QNGUIAnimationManager->GetSkeletonData(skeletonName, atlasName) : nullptr;
    if (!_data)
        return;
    for (const skel::AtlasPage* page : _data->pages)
        if (auto* texture = static_cast<_QNTexture2D*>(page->texture))
        {
            texture->Hold();
            _heldPages.push_back(texture);
        }
    _stateData = std::make_unique<skel::AnimationStateData>(_data);
    _stateData->SetDefaultMix(_defaultMix);
    _skeleton = std::make_unique<skel::Skeleton>(_data);
    _skeleton->UpdateWorldTransform();
    // The bounds are measured before this scale is set, so the size multiplies them by it. With a
    // factor of 1, bounds of 400 x 600 give a component of 200 x 300 and put the skeleton's origin
    // at (100, 300).
    const float s = 0.5f * _scaleFactor;
    float bx = 0, by = 0, bw = 0, bh = 0;
    _skeleton->GetBounds(bx, by, bw, bh, _worldVertices);
    _skeleton->scaleX = _skeleton->scaleY = s;
    SetSize(s * bw, s * bh);
    // The skeleton stands on the bottom centre of the component.
    _skeleton->x = GetWidth() / 2.0f;
    _skeleton->y = GetHeight();
    _skeleton->UpdateWorldTransform();
    _state = std::make_unique<skel::AnimationState>(_stateData.get());
}

skel::TrackEntry* _QNGUISkeletalAnimation::Play(const _QNSkeletalAnimationDescription& description)
{
    if (!_stateData || !_state || !SkeletonHasAnimation(_data, description.name.c_str()))
        return nullptr;
    // A delay of exactly 0 sets the animation on its track at once; any other value adds it to the
    // track's queue.
    skel::TrackEntry* entry =
        description.delay == 0.0f
            ? _state->SetAnimation(description.track, description.name, description.loop)
            : _state->AddAnimation(description.track, description.name, description.loop, description.delay);
    if (!entry)
        return nullptr;
    _playing.emplace(entry, description);
    if (_historyLimit > 0)
    {
        // The new description goes in before the oldest are dropped: with a limit of 3, the fourth
        // play leaves plays 2 to 4.
        _history.push_back(description);
        while (static_cast<int>(_history.size()) > _historyLimit)
            _history.pop_front();
    }
    if (description.fixedTime >= 0.0f)
    {
        // A fixed time of 0 or more shows a still pose: the track jumps to that time and a time
        // scale of 0 keeps it there.
        entry->SetTimeScale(0.0f);
        entry->SetTrackTime(description.fixedTime);
    }
    else
    {
        entry->SetTimeScale(description.timeScale);
    }
    // The entry gets only a raw pointer, so the map keeps the listener alive until the dispose
    // event erases it.
    auto& listener = _listeners[entry];
    listener = std::make_unique<_QNAnimationCallback<_QNGUISkeletalAnimation>>(this, &_QNGUISkeletalAnimation::OnAnimationEvent);
    entry->SetListener(listener.get());
    return entry;
}

void _QNGUISkeletalAnimation::OnAnimationEvent(skel::AnimationState*, skel::EventType type, skel::TrackEntry* entry,
                                               skel::Event*)
{
    if (type == skel::EventType_Dispose)
    {
        // The entry goes away after this event, and its listener (the caller) with it.
        _playing.erase(entry);
        entry->SetListener(nullptr);
        _listeners.erase(entry);
        return;
    }
    auto it = _playing.find(entry);
    if (it == _playing.end())
        return;
    // A local copy of the flag outlives the component if a callback deletes it.
    std::shared_ptr<bool> alive = _alive;
    if (type == skel::EventType_Start)
    {
        // The copied pointer keeps the callback alive while it runs, even if it erases its own
        // record from _playing.
        if (std::shared_ptr<_QNCallback> start = it->second.startCallback)
            start->Invoke(this);
    }
    else if (type == skel::EventType_Complete)
    {
        // Read before the callback, which may invalidate the iterator or delete the component.
        bool loop = it->second.loop;
        if (std::shared_ptr<_QNCallback> completion = it->second.completionCallback)
            completion->Invoke(this);
        // A finished one-shot can no longer be found by name, though its listener stays until the
        // dispose event. A looping entry completes once per pass and keeps its record.
        if (*alive && !loop)
            _playing.erase(entry);
    }
}

skel::TrackEntry* _QNGUISkeletalAnimation::FindAnimation(const char* name) const
{
    if (!name)
        return nullptr;
    // The map is ordered by entry address, so if several entries share a name, the first in that
    // order is returned.
    for (const auto& [entry, description] : _playing)
        if (description.name == name)
            return entry;
    return nullptr;
}

bool _QNGUISkeletalAnimation::StopNamedAnimation(const char* name)
{
    skel::TrackEntry* entry = FindAnimation(name);
    if (!entry || !_state)
        return false;
    // Clears the entry's whole track, not just this entry.
    _state->ClearTrack(entry->GetTrackIndex());
    return true;
}

bool _QNGUISkeletalAnimation::StopCurrentAnimation()
{
    if (_playing.empty())
        return false;
    std::string name = _playing.begin()->second.name;
    return StopNamedAnimation(name.c_str());
}

void _QNGUISkeletalAnimation::ClearTracks()
{
    if (_state)
        _state->ClearTracks();
}

void _QNGUISkeletalAnimation::SetDefaultMix(float seconds)
{
    // Kept in a member too, so that a later Load passes it to the new mix data.
    _defaultMix = seconds;
    if (_stateData)
        _stateData->SetDefaultMix(seconds);
}

void _QNGUISkeletalAnimation::SetTimeScale(float factor)
{
    // Not stored, unlike the default mix: it reaches only the state loaded at the time of the
    // call.
    if (_state)
        _state->SetTimeScale(factor);
}

void _QNGUISkeletalAnimation::Update(float seconds)
{
    std::shared_ptr<bool> alive = _alive;
    _QNGUIComponent::Update(seconds);
    if (!*alive || !_state)
        return;
    // Advancing the state can run callbacks that delete or unload the component, hence the second
    // check before the skeleton is used.
    _state->Update(seconds);
    if (!*alive || !_state)
        return;
    // Applying the state poses the bones locally; the world transforms that DrawSelf reads must be
    // recomputed afterwards.
    _state->Apply(*_skeleton);
    _skeleton->UpdateWorldTransform();
}

void _QNGUISkeletalAnimation::LoadShader()
{
    _QNGUIComponent::LoadShader();
    ShaderKey key = _twoColorTint ? kShaderTextured + kFeatureTwoColorTint : kShaderTextured;
    // The reset puts the dark colour location back to -1, so Flush skips that attribute unless the
    // two-colour program supplies it.
    _loc = Locations();
    _loc.program = GetShaderLocation(key, kLocProgram);
    _loc.position = GetShaderLocation(key, kLocPosition);
    _loc.texCoord = GetShaderLocation(key, kLocTexCoord);
    _loc.color = GetShaderLocation(key, kLocColor);
    _loc.matrix = GetShaderLocation(key, kLocMatrix);
    _loc.texture = GetShaderLocation(key, kLocTexture);
    _loc.cbs = GetShaderLocation(key, kLocCBS);
    if (_twoColorTint)
        _loc.dark = GetShaderLocation(key, kLocDarkColor);
}

// Copies one attachment into the batch, so the caller's arrays may be reused as soon as it
// returns. An empty attachment, or one too large for 16-bit indices, is dropped.
void _QNGUISkeletalAnimation::Append(const float* positions, const float* uvs, std::size_t vertexCount,
                                     const std::uint16_t* indices, std::size_t indexCount, const float light[4],
                                     const float dark[4])
{
    if (vertexCount == 0 || vertexCount > kMaxBatchVertices)
        return;
    // With 65000 vertices waiting, 600 more would pass the limit, so the batch is drawn first.
    // Flush keeps the blend code and texture, and the new vertices continue with them.
    if (_batchVertices.size() + vertexCount > kMaxBatchVertices)
        Flush();
    const std::size_t base = _batchVertices.size();
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        _QNSkeletalVertex v;
        // The component's matrix is applied here on the CPU, so the shader needs only the
        // projection.
        TransformPoint(_matrix, positions[i * 2], positions[i * 2 + 1], v.x, v.y);
        v.u = uvs[i * 2];
        v.v = uvs[i * 2 + 1];
        v.r = light[0], v.g = light[1], v.b = light[2], v.a = light[3];
        v.dr = dark[0], v.dg = dark[1], v.db = dark[2], v.da = dark[3];
        _batchVertices.push_back(v);
    }
    // Indices are moved past the vertices already waiting: after one quad the base is 4, and 0, 1,
    // 2, 2, 3, 0 becomes 4, 5, 6, 6, 7, 4.
    for (std::size_t i = 0; i < indexCount; ++i)
        _batchIndices.push_back(static_cast<std::uint16_t>(base + indices[i]));
}

void _QNGUISkeletalAnimation::DrawSelf()
{
    _QNGUIComponent::DrawSelf();
    if (!_skeleton || !_clipper)
        return;
    _batchVertices.clear();
    _batchIndices.clear();
    _blendCode = kSkeletalBlendNormal;
    _batchTexture = nullptr;
    const float componentAlpha = _color.a / 255.0f;
    const skel::Color& sc = _skeleton->color;
    for (skel::Slot* slot : _skeleton->GetDrawOrder())
    {
        skel::Attachment* attachment = slot->attachment;
        if (!slot->bone->active || !attachment)
        {
            // A clip may be set to end at this slot, so it must be told even when the slot draws
            // nothing.
            _clipper->ClipEnd(*slot);
            continue;
        }
        const float* uvs = nullptr;
        const std::uint16_t* indices = nullptr;
        std::size_t indexCount = 0;
        const skel::Color* ac = nullptr;
        const skel::AtlasRegion* region = nullptr;
        switch (attachment->GetType())
        {
        case skel::AttachmentType::Region: {
            auto* r = static_cast<skel::RegionAttachment*>(attachment);
            // Four corners with an x and a y each.
            _worldVertices.resize(8);
            r->ComputeWorldVertices(*slot->bone, _worldVertices.data());
            uvs = r->GetUVs();
            indices = kQuadIndices;
            indexCount = 6;
            ac = &r->color;
            region = r->GetRegion();
            break;
        }
        case skel::AttachmentType::Mesh: {
            auto* m = static_cast<skel::MeshAttachment*>(attachment);
            _worldVertices.resize(m->vertices.size());
            m->ComputeWorldVertices(*slot, _worldVertices.data());
            uvs = m->GetUVs().data();
            indices = m->triangles.data();
            indexCount = m->triangles.size();
            ac = &m->color;
            region = m->GetRegion();
            break;
        }
        case skel::AttachmentType::Clipping:
            _clipper->ClipStart(*slot, static_cast<skel::ClippingAttachment*>(attachment));
            // Skips the ClipEnd at the bottom of the loop, as the clip has to stay active for the
            // slots that follow.
            continue;
        }
        std::size_t vertexCount = _worldVertices.size() / 2;
        auto* texture = static_cast<_QNTexture2D*>(region && region->page ? region->page->texture : nullptr);
        int code = BlendCode(slot->data->blend);
        // One draw call can have only one blend mode and one texture, so what is waiting is drawn
        // before either changes. The order of the slots is kept.
        if (code != _blendCode || texture != _batchTexture)
        {
            Flush();
            _blendCode = code;
            _batchTexture = texture;
        }
        const float* positions = _worldVertices.data();
        if (_clipper->IsClipping())
        {
            // The clipped arrays belong to the clipper and replace the attachment's own, indices
            // included. If nothing is left, the vertex count is 0 and Append returns.
            _clipper->ClipTriangles(positions, indices, indexCount, uvs);
            positions = _clipper->GetClippedVertices().data();
            uvs = _clipper->GetClippedUVs().data();
            indices = _clipper->GetClippedTriangles().data();
            indexCount = _clipper->GetClippedTriangles().size();
            vertexCount = _clipper->GetClippedVertices().size() / 2;
        }
        const skel::Color& lc = slot->color;
        // The alphas of component, skeleton, slot and attachment multiply, and the colour is
        // premultiplied by the result: with a slot alpha of 0.5, a component alpha of 127.5 out of
        // 255 and the rest 1, alpha is 0.25 and full red becomes 0.25.
        float alpha = componentAlpha * sc.a * lc.a * ac->a;
        const float light[4] = {_color.r / 255.0f * sc.r * lc.r * ac->r * alpha,
                                _color.g / 255.0f * sc.g * lc.g * ac->g * alpha,
                                _color.b / 255.0f * sc.b * lc.b * ac->b * alpha, alpha};
        float dark[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (slot->data->hasDark)
            dark[0] = slot->dark.r, dark[1] = slot->dark.g, dark[2] = slot->dark.b;
        Append(positions, uvs, vertexCount, indices, indexCount, light, dark);
        _clipper->ClipEnd(*slot);
    }
    Flush();
    // Ends a clip whose end slot never came up, so it cannot reach into the next frame.
    _clipper->ClipEnd();
    _QNGLStateCache& gl = _QNRenderer::GLState();
    // Slots may have left another blend mode set; later drawing gets the premultiplied one back.
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // While a buffer is bound, GL reads attribute and index pointers as offsets into it, which
    // would break drawing from client memory.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void _QNGUISkeletalAnimation::Flush()
{
    // A batch that cannot be drawn is dropped, so attachments without a texture do not leak into
    // the next batch.
    if (_batchVertices.empty() || _batchIndices.empty() || !_batchTexture || _loc.program < 0 || !g_QNTextureManager)
    {
        _batchVertices.clear();
        _batchIndices.clear();
        return;
    }
    _QNGLStateCache& gl = _QNRenderer::GLState();
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchVertices.size() * sizeof(_QNSkeletalVertex)),
                 _batchVertices.data(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchIndices.size() * sizeof(std::uint16_t)),
                 _batchIndices.data(), GL_STATIC_DRAW);
    GLenum source = GL_ONE, destination = GL_ONE_MINUS_SRC_ALPHA;
    BlendFactors(_blendCode, source, destination);
    gl.BlendFunc(source, destination);
    gl.UseProgram(static_cast<GLuint>(_loc.program));
    const GLsizei stride = sizeof(_QNSkeletalVertex);
    // Offsets count floats in _QNSkeletalVertex: the dark colour starts at float 8, which is byte
    // 32 of a 48-byte vertex.
    auto offset = [](std::size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    glVertexAttribPointer(_loc.position, 2, GL_FLOAT, GL_FALSE, stride, offset(0));
    glVertexAttribPointer(_loc.texCoord, 2, GL_FLOAT, GL_FALSE, stride, offset(2));
    glVertexAttribPointer(_loc.color, 4, GL_FLOAT, GL_FALSE, stride, offset(4));
    std::uint32_t arrays = _QNGLStateCache::ArrayBit(_loc.position) | _QNGLStateCache::ArrayBit(_loc.texCoord) |
                           _QNGLStateCache::ArrayBit(_loc.color);
    if (_twoColorTint && _loc.dark >= 0)
    {
        glVertexAttribPointer(_loc.dark, 4, GL_FLOAT, GL_FALSE, stride, offset(8));
        arrays |= _QNGLStateCache::ArrayBit(_loc.dark);
    }
    gl.UseArrays(arrays);
    gl.UniformMatrix4(_loc.matrix, _QNRenderer::ProjectionMatrix);
    gl.Uniform3f(_loc.cbs, GetTotalContrast(), GetTotalBrightness(), GetTotalSaturation());
    // Unit 0 must be active before the bind, because the sampler is set to read from unit 0.
    gl.ActiveTexture(0);
    g_QNTextureManager->BindTexture(_batchTexture);
    gl.Uniform1i(_loc.texture, 0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_batchIndices.size()), GL_UNSIGNED_SHORT, nullptr);
    ++DrawCalls();
    // Nothing may read these arrays from the buffers once they are unbound.
    gl.UseArrays(0);
    _batchVertices.clear();
    _batchIndices.clear();
}
