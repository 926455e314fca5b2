/*
 * Creates the chat panel on first use through the registered factory and keeps that one panel for
 * later calls. HideChat only closes it, so ShowChat can reopen the same object, while DestroyChat
 * detaches and deletes it together with the popover. CreateChat also raises an existing panel, but
 * ShowChat calls it only when there is none.
 */
#include "QNGUIManager.h"

#include "QNChatPanel.h"
#include "QNGUI.h"
#include "QNLog.h"

namespace
{
_QNGUIManager::ChatFactory s_chatFactory = nullptr;
} // namespace

void _QNGUIManager::SetChatFactory(ChatFactory factory)
{
    s_chatFactory = factory;
}

_QNChatPanel* _QNGUIManager::CreateChat()
{
    if (_chat == nullptr)
    {
        if (s_chatFactory == nullptr)
        {
            _QNLog::Instance().Write(_QNLog::Error, "No chat panel to show");
            return nullptr;
        }
        _chat = s_chatFactory();
        if (_chat == nullptr)
            return nullptr;
        // Keeps IsChatShown false although the panel is attached below.
        _chat->_visible = false;
    }
    // Appending again brings it to the top of the layer.
    if (g_QNGUI != nullptr)
        g_QNGUI->Append(_chat, kLayerDialog);
    return _chat;
}

void _QNGUIManager::ShowChat(_QNIntent* intent)
{
    if (_chat == nullptr && CreateChat() == nullptr)
        return;
    _chat->Open(intent);
}

_QNChatPanel* _QNGUIManager::HideChat()
{
    if (IsChatShown())
        _chat->Close();
    return _chat;
}

bool _QNGUIManager::IsChatShown() const
{
    return _chat != nullptr && _chat->GetParent() != nullptr && _chat->_visible;
}

void _QNGUIManager::DestroyChat()
{
    _QNChatPanel* chat = _chat;
    _chat = nullptr;
    if (chat != nullptr)
    {
        chat->RemoveFromParent();
        delete chat;
        HidePopover();
    }
    DestroyPopover();
}
