/*
 * Shows one bulletin board that the registered factory builds on the first request and later
 * requests reopen, until DestroyBulletinBoard deletes it.
 */
#include "QNGUIManager.h"

#include "QNGUI.h"

namespace
{
_QNGUIManager::BulletinBoardFactory s_boardFactory = nullptr;
} // namespace

void _QNGUIManager::SetBulletinBoardFactory(BulletinBoardFactory factory)
{
    s_boardFactory = factory;
}

void _QNGUIManager::ShowBulletinBoard()
{
    if (_bulletinBoard == nullptr) {
        // Nothing is stored when the factory or the GUI is absent, so a later call tries again.
        if (s_boardFactory == nullptr || g_QNGUI == nullptr)
            return;
        _bulletinBoard = s_boardFactory();
        if (_bulletinBoard == nullptr)
            return;
        g_QNGUI->Append(_bulletinBoard, kLayerDialog);
    }
    _bulletinBoard->Open();
}

void _QNGUIManager::DestroyBulletinBoard()
{
    if (_bulletinBoard == nullptr)
        return;
    _QNBulletinBoardPanel* board = _bulletinBoard;
    _bulletinBoard = nullptr;
    board->RemoveFromParent();
    delete board;
}
