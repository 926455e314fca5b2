/*
 * Holds the rules and the bubble handling that the plate and the badge have in common, as free
 * functions that keep no state of their own. A phrase or an emote holder is made first, then put
 * into a bubble from MakeBubble and shown by PopBubble, which also queues the shrink that ends it.
 * An emote needs StandEmote as a last step, after the bubble has taken its holder.
 */
#include "QNPlayerLook.h"

#include "QNBasePlayer.h"
#include "QNCloud.h"
#include "QNDevicePair.h"
#include "QNContentCatalog.h"
#include "QNEmoteContentInfo.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUITextBox.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "Skeleton.h"
#include "SkeletonData.h"

#include <string>

namespace {

constexpr int kOnlineMode = 3;
constexpr float kBubbleHold = 3.0f;

}  // namespace

bool IsOnlinePlayer(const _QNBasePlayer* player, int mode)
{
    // The cast of a null player gives null, so a missing player counts as online only in mode 3.
    return mode == kOnlineMode || dynamic_cast<const _QNOnlinePlayer*>(player) != nullptr;
}

const char* StockAvatar(const _QNBasePlayer* player, int mode)
{
    // Offline matches number their players 1 and 2; player 1 sits at this device.
    if (player && player->GetId() != 1 && (mode == 0 || mode == 7))
    {
        switch (player->GetLevel())
        {
        case 1:
            return "art_avatar_6.jpg";
        case 2:
            return "art_avatar_5.jpg";
        case 3:
            return "art_avatar_2.jpg";
        default:
            break;
        }
    }
    // Reached by a null player, by id 1, by modes other than 0 and 7 and by levels outside 1 to 3.
    return "art_avatar_4.jpg";
}

void RequestProfile(int playerId)
{
    // Without a network client the tap has no effect.
    if (!g_QNNetworkClient)
        return;
    auto* packet = new _QNNetworkPacket(1024);
    packet->WriteInt(playerId);
    g_QNNetworkClient->Send(21, packet);
}

_QNGUIComponent* MakePhrase(const char* text)
{
    auto* phrase = new _QNGUITextBox;
    phrase->SetFont("2", TabletOrPhone(23, 18));
    phrase->SetColor(66, 44, 43, 255);
    phrase->SetMultiline(true);
    phrase->SetHorizontalAlignment(1);
    phrase->SetVerticalAlignment(1);
    phrase->SetText(text);
    // Fitting comes last, as the size depends on the font and the text set above.
    phrase->FitToWidth(TabletOrPhone(180.0f, 120.0f));
    return phrase;
}

_QNGUIComponent* MakeEmoteHolder(int contentId)
{
    // Only an emote item names a skeleton; any other kind of item shows nothing.
    const auto* item = dynamic_cast<const _QNEmoteContentInfo*>(
        g_QNContentCatalog ? g_QNContentCatalog->FindContent(contentId) : nullptr);
    if (!item || item->_source.empty())
        return nullptr;
    // The one name serves as the skeleton to load and as the animation to play.
    const char* name = item->_source.c_str();
    const float w = TabletOrPhone(120.0f, 70.0f), h = TabletOrPhone(90.0f, 50.0f);
    auto* holder = new _QNGUIComponent;
    // Gives 72 by 42 on a tablet and 42 by 26 on a phone.
    holder->SetSize(w - 2 * TabletOrPhone(24.0f, 14.0f), h - 2 * TabletOrPhone(24.0f, 12.0f));
    auto* emote = new _QNGUISkeletalAnimation;
    emote->SetAnchor(0.5f, 1.0f);
    emote->SetScale(TabletOrPhone(1.0f, 0.65f));
    emote->Load(name, "atlas_emotes");
    // A skeleton without an animation of its own name still moves: it plays its first one.
    if (!emote->Play(_QNSkeletalAnimationDescription(name)) && emote->GetSkeleton() &&
        !emote->GetSkeleton()->GetData()->animations.empty())
        emote->Play(_QNSkeletalAnimationDescription(emote->GetSkeleton()->GetData()->animations.front()->GetName().c_str()));
    holder->AddSubview(emote);
    return holder;
}

void StandEmote(_QNGUIComponent* holder)
{
    // The same w and h as in MakeEmoteHolder, so change them together. The holder grows to 120 by
    // 180 on a tablet or 70 by 100 on a phone, only after the bubble has taken it at its small
    // size.
    const float w = TabletOrPhone(120.0f, 70.0f), h = TabletOrPhone(90.0f, 50.0f);
    // Raised off the bubble's bottom edge: a bottom-aligned component takes its distance from that
    // edge in the position's y; a bottom margin would only count when stretched.
    holder->SetSize(w, 2 * h);
    holder->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, TabletOrPhone(17.0f, 8.5f));
    if (holder->GetSubviewCount() > 0)
        holder->GetSubview(0)->SetAlignment(kLayoutBottom | kLayoutCenterX, 0.0f, 0.0f);
}

_QNCloud* MakeBubble(int arrowFlags)
{
    auto* bubble = new _QNCloud(_QNCloud::kGrit);
    bubble->_touchable = false;
    bubble->_swallowTouches = false;
    bubble->_visible = false;
    bubble->SetArrow(arrowFlags);
    // Right and bottom flags give the anchor (1, 1), so the scaling in PopBubble makes the bubble
    // come out of its arrow.
    bubble->SetAnchor((arrowFlags & kArrowRight) ? 1.0f : 0.0f, (arrowFlags & kArrowBottom) ? 1.0f : 0.0f);
    return bubble;
}

void PopBubble(_QNCloud* bubble)
{
    // Only a hidden bubble starts from 0. One still on show grows from the scale it has, so new
    // content does not make it blink.
    if (!bubble->_visible)
    {
        bubble->SetScale(0.0f);
        bubble->_visible = true;
    }
    // Without the manager no shrink is queued either, and the bubble stays up.
    if (!g_QNGUIAnimationManager)
    {
        bubble->SetScale(1.0f);
        return;
    }
    // Replaces the running and the waiting scale animations, the pending shrink among them.
    _QNGUIScaleAnimation* grow = bubble->ScaleTo(nullptr, 1.0f, 0.35f);
    grow->_easing = kEasingSpring;
    grow->_p1 = 0.15f;
    grow->_p2 = 7.0f;
    // Built by hand and added, because a second ScaleTo would replace the grow above.
    auto* shrink = new _QNGUIScaleAnimation;
    shrink->SetTarget(bubble);
    shrink->_end[0] = shrink->_end[1] = 0.0f;
    shrink->_easing = kEasingOut;
    shrink->SetDuration(0.15f);
    shrink->SetDelay(kBubbleHold);
    // Hides the bubble at the end, so the next pop starts from scale 0 again.
    shrink->_hideTargetAtEnd = true;
    g_QNGUIAnimationManager->Add(shrink);
}

void ShrinkBubble(_QNCloud* bubble)
{
    // ScaleTo also replaces the timed shrink that may still be waiting.
    if (bubble && g_QNGUIAnimationManager)
        bubble->ScaleTo(nullptr, 0.0f, 0.15f);
}
