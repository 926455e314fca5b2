/*
 * Turns the keyed timelines of a model into textured quads and keeps them moving. BuildObjects
 * makes one object per timeline, Play starts the clock, and Advance, run from Update, moves the
 * time, evaluates the visible objects and refills the vertex array that Draw submits. Two levels
 * of flags save work: _dirty makes Advance look at the objects at all, and an object's _changed
 * makes its corners and the array be computed again. SetModel and SetAnimation only clear _built,
 * so the old objects stay until the next BuildObjects.
 */
#include "QNGUIDynamicImage.h"

#include "QNCallback.h"
#include "QNGUIAnimationManager.h"
#include "QNAtlasSprite.h"
#include "QNSpriterModel.h"

#include <GLES2/gl2.h>

#include <algorithm>

// The flag is shared so that a copy on the stack outlives the image: code that has run a callback
// can still ask whether the image exists.
_QNGUIDynamicImage::_QNGUIDynamicImage() : _alive(std::make_shared<bool>(true)) {}

_QNGUIDynamicImage::~_QNGUIDynamicImage()
{
    // The model belongs to the manager's cache (gone already at shutdown): it is not touched.
    *_alive = false;
}

void _QNGUIDynamicImage::SetModel(const char* name, bool restart)
{
    if (!name || !*name || _modelName == name)
        return;
    _modelName = name;
    _model = g_QNGUIAnimationManager ? g_QNGUIAnimationManager->GetSpriterModel(name) : nullptr;
    _time = 0.0f;
    _restartPending = restart;
    _built = false;
}

void _QNGUIDynamicImage::BuildObjects()
{
    if (_built || !_model)
        return;
    // Set before the lookup, so a missing animation is not searched for again until SetModel or
    // SetAnimation clears the flag.
    _built = true;
    _objects.clear();
    _time = 0.0f;
    _texture = nullptr;
    const std::int64_t b = _QNSpriterModel::AnimationKey(_entityIndex, _animationIndex);
    auto animation = _model->animations.find(b);
    if (_entityIndex < 0 || _animationIndex < 0 || animation == _model->animations.end())
    {
        // A zero length makes Advance return before it touches time or objects.
        _length = 0.0f;
        return;
    }
    // The model counts in milliseconds, the image in seconds: 1500 becomes 1.5.
    _length = static_cast<float>(animation->second.length) / 1000.0f;
    for (int k = 0; k < animation->second.mainlineKeyCount; ++k)
    {
        const std::int64_t mainlineKey = _QNSpriterModel::MainlineKeyOf(b, k);
        auto key = _model->mainlineKeys.find(mainlineKey);
        // A missing key loses only its own references: what was built still gets sorted and finalised.
        if (key == _model->mainlineKeys.end())
            continue;
        for (int r = 0; r < key->second.referenceCount; ++r)
        {
            auto ref = _model->references.find(mainlineKey + r);
            if (ref == _model->references.end())
                continue;
            const _QNSpriterModel::ObjectRef& reference = ref->second;
            _QNGUIDynamicObject* object = nullptr;
            // Several mainline keys can refer to one timeline; they share one object, so its keys
            // gather in one place.
            for (auto& existing : _objects)
                if (existing->_timelineId == reference.timeline)
                    object = existing.get();
            if (!object)
            {
                _objects.push_back(std::make_unique<_QNGUIDynamicObject>(reference.timeline, this));
                object = _objects.back().get();
            }
            // Written at each reference, so the last mainline key read decides the order for the
            // whole animation; the same goes for the image and the default pivot below.
            object->_zIndex = reference.zIndex;
            auto timelineKey = _model->timelineKeys.find(_QNSpriterModel::TimelineKeyOf(b, reference.timeline, reference.key));
            if (timelineKey == _model->timelineKeys.end())
                continue;
            auto file = _model->files.find(timelineKey->second.fileKey);
            if (file == _model->files.end())
                continue;
            object->SetImage(file->second.spriteName.c_str());
            object->_defaultPivot[0] = file->second.pivotX;
            object->_defaultPivot[1] = file->second.pivotY;
            // A mainline key can refer to a timeline key that began earlier. Only the reference at
            // the key's own time adds it: a key at 0 ms referred to by mainline keys at 0 and 500
            // ms is added once, at 0.
            if (key->second.time == timelineKey->second.time)
            {
                object->AddKey(timelineKey->second, static_cast<float>(timelineKey->second.time) / 1000.0f);
                if (!_texture)
                    _texture = object->_texture;
            }
        }
    }
    // Lower z comes first in the vertex array. Stable, so objects of equal z keep the order in
    // which they were first referred to.
    std::stable_sort(_objects.begin(), _objects.end(),
                     [](const auto& a, const auto& b2) { return a->_zIndex < b2->_zIndex; });
    // Only after all keys are in: Finalize appends a closing key at the length, which has to be
    // the last in the list.
    for (auto& object : _objects)
        object->Finalize(_length);
    // Lets the next Advance compute the first frame even when nothing is playing.
    _dirty = true;
}

void _QNGUIDynamicImage::Play(_QNCallback* finish)
{
    if (_playing)
    {
        // The callback belongs to the image from the call on, so a refused one is deleted here.
        delete finish;
        return;
    }
    BuildObjects();
    _finish.reset(finish);
    _loopCounter = 0;
    _time = 0.0f;
    _playing = true;
    _restartPending = false;
}

// Freezes the objects at the current time. The finish callback is not invoked, and Play begins
// again from zero.
void _QNGUIDynamicImage::Stop()
{
    if (!_playing)
        return;
    _loopCounter = 0;
    _playing = false;
}

void _QNGUIDynamicImage::SetAnimation(int entity, int animation)
{
    // Play returns early while _playing is set, so without this stop a following Play would not
    // reach BuildObjects.
    Stop();
    _restartPending = false;
    _entityIndex = entity;
    _animationIndex = animation;
    _built = false;
    _time = 0.0f;
}

void _QNGUIDynamicImage::SetObjectsVisible(const char* spriteName, bool visible)
{
    bool changed = false;
    for (_QNGUIDynamicObject* object : FindObjects(spriteName))
        if (object->_visible != visible)
        {
            object->_visible = visible;
            // A hidden object is not evaluated: shown again, it picks up the current time.
            object->_changed = true;
            changed = true;
        }
    if (!changed)
        return;
    // The time stands still here; the corners are brought up to date first because RebuildVertices
    // only copies them.
    for (auto& object : _objects)
        if (object->_visible)
        {
            object->Evaluate(_time);
            object->UpdateCorners();
            object->_changed = false;
        }
    RebuildVertices();
}

// The first match in z order. The pointer is good until BuildObjects next clears the list.
_QNGUIDynamicObject* _QNGUIDynamicImage::FindObject(const char* spriteName) const
{
    if (!spriteName)
        return nullptr;
    for (const auto& object : _objects)
        if (object->_sprite && object->_sprite->name == spriteName)
            return object.get();
    return nullptr;
}

std::vector<_QNGUIDynamicObject*> _QNGUIDynamicImage::FindObjects(const char* spriteName) const
{
    std::vector<_QNGUIDynamicObject*> found;
    if (!spriteName)
        return found;
    for (const auto& object : _objects)
        if (object->_sprite && object->_sprite->name == spriteName)
            found.push_back(object.get());
    return found;
}

void _QNGUIDynamicImage::Advance(float seconds)
{
    // SetModel only asks for the restart; the objects are built here, in the update that follows.
    if (_restartPending)
    {
        _restartPending = false;
        Play(nullptr);
    }
    if (_length == 0.0f)
        return;
    if (_playing && _time < _length)
    {
        _dirty = true;
        _time += _speed * seconds;
        if (_time >= _length)
        {
            ++_loopCounter;
            // The overshoot is dropped: with a length of 1.0, a step from 0.95 to 1.05 goes on
            // from 0, not from 0.05.
            _time = 0.0f;
            // With a loop count of 2 the first pass leaves the counter at 1 and goes on; the
            // second reaches 2 and ends the play.
            if (_loopCount != 0 && _loopCounter >= _loopCount)
            {
                // Resting at the length shows the closing key, which for a timeline of several
                // keys is the pose of its first key unless it has a key of its own at that time.
                _time = _length;
                _loopCounter = 0;
                _playing = false;
                if (_finish)
                {
                    // The callback may delete this image, so the flag is copied first and no
                    // member is read once it says false.
                    std::shared_ptr<bool> alive = _alive;
                    _finish->Invoke(this);
                    if (!*alive)
                        return;
                }
            }
        }
    }
    if (!_dirty)
        return;
    _dirty = false;
    bool rebuild = false;
    for (auto& object : _objects)
    {
        if (!object->_visible)
            continue;
        object->Evaluate(_time);
        // Evaluate leaves a timeline of a single key alone, so such an object gets here only after
        // a change of transform, opacity or image.
        if (object->_changed)
        {
            object->UpdateCorners();
            object->_changed = false;
            rebuild = true;
        }
    }
    if (rebuild)
        RebuildVertices();
}

void _QNGUIDynamicImage::RebuildVertices()
{
    int visible = 0;
    for (auto& object : _objects)
        visible += object->_visible ? 1 : 0;
    int count = 6 * visible;
    // The array is sized anew only when the number of visible objects changes: three visible
    // objects take 18 vertices.
    if (count != _vertexCount)
    {
        _vertexArray.assign(static_cast<std::size_t>(count), _QNVertex{});
        _vertexCount = count;
    }
    int quad = 0;
    // Hidden objects take no slot: the quad number grows only for visible ones, which keeps the
    // array packed.
    for (auto& object : _objects)
        if (object->_visible)
            object->WriteVertices(_vertexArray.data(), quad++);
}

void _QNGUIDynamicImage::Update(float seconds)
{
    // Advance can run the finish callback, and with it the end of this image; the base update is
    // then skipped.
    std::shared_ptr<bool> alive = _alive;
    Advance(seconds);
    if (*alive)
        _QNGUIComponent::Update(seconds);
}

void _QNGUIDynamicImage::Draw()
{
    if (!_texture || _vertexArray.empty() || _vertexCount == 0)
        return;
    _program.Draw(_vertexArray.data(), _vertexCount, GL_TRIANGLES, _texture, GetTotalContrast(), GetTotalBrightness(),
                  GetTotalSaturation());
    ++DrawCalls();
    _QNGUIComponent::Draw();
}

void _QNGUIDynamicImage::Refade()
{
    // Gives each object its own alpha again, which changes nothing in it but recomputes its colour
    // from the image's present colour and alpha.
    for (auto& object : _objects)
        object->SetOpacity(object->_alpha);
    _dirty = true;
}

void _QNGUIDynamicImage::SetColor(float r, float g, float b, float a)
{
    // The base goes first, since Refade reads the colour it has set.
    _QNGUIComponent::SetColor(r, g, b, a);
    Refade();
}

void _QNGUIDynamicImage::SetAlpha(float alpha)
{
    _QNGUIComponent::SetAlpha(alpha);
    Refade();
}

// The inherited colour settles in the component's update: the objects follow it then.
void _QNGUIDynamicImage::UpdateVertexColors()
{
    _QNGUIComponent::UpdateVertexColors();
    Refade();
}

void _QNGUIDynamicImage::UpdateTransform()
{
    _QNGUIComponent::UpdateTransform();
    _dirty = true;
    // The corners contain this image's matrix, so every object needs new ones, even one whose key
    // never changes.
    for (auto& object : _objects)
        object->_changed = true;
}

void _QNGUIDynamicImage::LoadShader()
{
    _QNGUIComponent::LoadShader();
    _program.Load(kShaderTextured);
}
