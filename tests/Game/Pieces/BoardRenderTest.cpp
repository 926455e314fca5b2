#include "BoardScene.h"

#include "QNBoardCubeBet.h"
#include "QNBoardDice.h"
#include "QNGameRound.h"
#include "QNMoveLight.h"
#include "QNVariant.h"

#include <cmath>
#include <string>

namespace {

// The board drawn headless and compared with references that were looked at.
template <class Scene>
struct BoardPicture : Scene {
    void Show(int variant, const _QNBoardPosition& position)
    {
        this->match->_variant = variant;
        this->MakeBoard();
        this->board->ShowPosition(position);
        this->Run(1.0f);
    }

    // A game in full swing: a compressed stack, checkers on both bars and in both trays, dice 6-5,
    // markers, two destination lights, the bear-off light and the cube at 8 owned by side 1.
    void MidGame()
    {
        this->match->_variant = _QNVariant::Backgammon;
        this->match->NewRound();
        _QNDoublingCube& cube = this->match->GetRound()->GetCube();
        cube._value = 8;
        cube._lastDoubler = 1;
        _QNBoardPosition p;
        p.SetVariant(_QNVariant::Backgammon);
        p.SetChips(0, 0, 2);
        p.SetChips(0, 1, 2);
        p.SetChips(0, 3, 7);
        p.SetChips(0, 5, 1);
        p.SetBar(0, 1);
        p.SetBorneOff(0, 2);
        p.SetChips(1, 23, 3);
        p.SetChips(1, 20, 2);
        p.SetChips(1, 18, 4);
        p.SetChips(1, 12, 1);
        p.SetBar(1, 2);
        p.SetBorneOff(1, 3);
        Show(_QNVariant::Backgammon, p);
        _QNBoard& b = *this->board;
        for (int k = 0; k < 2; ++k) {
            b.GetDie(0, k)->SetAlpha(255.0f);
            b.GetDie(0, k)->SetValue(k == 0 ? 6 : 5);
        }
        b.ShowMovableMarkers({3, 5, 24}, 0);
        const bool tablet = IsBoardTablet();
        const _QNBoardMetrics& m = _QNBoardMetrics::Current();
        const float lightWidth = tablet ? 93.0f : 48.0f;
        const float o = std::trunc((m.column - lightWidth) / 2.0f);
        const _QNPoint bottom = GetPointAnchor(0, 2, 0);
        const _QNPoint top = GetPointAnchor(0, 16, 0);
        b.GetMoveLight(0)->SetPosition(bottom.x - (tablet ? 0 : 1) + o, bottom.y + (tablet ? -300 + 68 : -152 + 30));
        b.GetMoveLight(0)->Show(true, 0);
        b.GetMoveLight(1)->SetPosition(top.x + (tablet ? 2 : 0) + o, top.y + (tablet ? -4 : -1));
        b.GetMoveLight(1)->Show(false, 0);
        const _QNPoint tray = GetPointAnchor(0, -1, 0);
        _QNGUIImage* bearOff = b.GetBearOffLight();
        bearOff->SetPosition(tray.x - (tablet ? 25 : 15), tray.y - (tablet ? 243 : 112));
        bearOff->SetColor(85, 215, 6, 255);
        bearOff->_visible = true;
        b.ShowCube();
        b.GetCube()->SetValue(8);
        this->Run(1.1f);
        // The third ray pulses at a period from the system random source: its pulse is put back so
        // the picture does not depend on it.
        for (int i = 0; i < 2; ++i)
            b.GetMoveLight(i)->GetSubview(2)->GetSubview(2)->StopPulse();
        this->Frame(0.0f);
    }
};

using PhonePicture = BoardPicture<PhoneBoard>;
using TabletPicture = BoardPicture<TabletBoard>;

// Both starts, the mid-game and the mid-game with "InvertCheckers", each on a fresh board.
template <class Scene>
void CheckThePositions(Scene& scene, const std::string& device)
{
    struct Picture {
        const char* name;
        int variant;  // -1: the mid-game
        bool inverted;
    };
    for (const Picture& picture : {Picture{"board_backgammon_", _QNVariant::Backgammon, false},
                                   {"board_narde_", _QNVariant::Narde, false}, {"board_midgame_", -1, false},
                                   {"board_midgame_inverted_", -1, true}}) {
        scene.options->_invertCheckers = picture.inverted ? 1 : 0;
        if (picture.variant < 0)
            scene.MidGame();
        else
            scene.Show(picture.variant, Scene::Start(picture.variant));
        EXPECT_TRUE(scene.host->Matches("Game/Pieces", picture.name + device)) << picture.name;
        scene.board->RemoveFromParent();
        delete scene.board;
    }
}

TEST_F(PhonePicture, Positions)
{
    CheckThePositions(*this, "phone");
}

TEST_F(TabletPicture, Positions)
{
    CheckThePositions(*this, "tablet");
}

TEST_F(PhonePicture, EverySkin)
{
    options->_fieldsNumeration = true;
    for (int skin = 1; skin <= 6; ++skin) {
        match->_boardSkin = skin;
        Show(_QNVariant::Backgammon, Start(_QNVariant::Backgammon));
        EXPECT_TRUE(host->Matches("Game/Pieces", "board_skin_" + std::to_string(skin) + "_phone")) << skin;
        board->RemoveFromParent();
        delete board;
    }
}

} // namespace
