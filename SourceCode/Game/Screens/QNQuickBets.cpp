/*
 * Builds the picture tiles of the stake spinner: a board, a money bag centred on it, the stake as
 * tilted text on the bag and, where asked, a blitz mark. Each call makes a new component and hands
 * its root to the caller.
 */
#include "QNQuickBets.h"

#include "QNConfig.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNScreensCommon.h"

#include <cmath>
#include <string>

using screens::ByDevice;

namespace {

_QNGUIImage* CentredImage(const char* name, _QNGUIComponent* on)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SizeToImage();
    on->AddSubview(image);
    image->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    return image;
}

}  // namespace

_QNGUIComponent* MakeBoardTile(int board)
{
    auto* tile = new _QNGUIImage();
    tile->SetImage(("image_board_" + std::to_string(board) + ".png").c_str());
    tile->SetSize(ByDevice(131.0f, 254.0f), ByDevice(87.0f, 168.0f));
    return tile;
}

_QNGUIComponent* MakeBetTile(int index, bool blitzMark)
{
    if (!IsQuickBet(index))
        return nullptr;
    // With the wooden board option on, every stake gets board 1; without a config the stake's own
    // board is used.
    const bool wooden = g_QNConfig && g_QNConfig->_woodenBoardByDefault;
    _QNGUIComponent* tile = MakeBoardTile(wooden ? 1 : QuickBetBoards[index]);
    _QNGUIImage* bag = CentredImage("art_rate_bag.png", tile);

    auto* stake = new _QNGUITextBox();
    // Longer numbers get smaller type: index 0 (10) is drawn at 23 or 34 by device, index 4 (1000)
    // at 19 or 30.
    stake->SetFont("4", ByDevice(23, 34) - index);
    // Dark ink on the bag's paper tag.
    stake->SetColor(58, 36, 16, 255);
    stake->SetHorizontalAlignment(1);
    stake->SetVerticalAlignment(1);
    stake->SetText(std::to_string(QuickBets[index]).c_str());
    stake->FitToBox(9999.0f, 9999.0f);
    stake->SetRotation(11.0f + static_cast<float>(index));
    bag->AddSubview(stake);
    stake->SetCenter(ByDevice(45.0f, 87.0f), ByDevice(14.0f, 26.0f));

    if (blitzMark && index == kBlitzBet)
        CentredImage("art_rate_blitz.png", tile);
    return tile;
}
