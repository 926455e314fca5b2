/*
 * Adds the choice of the computer's level to the common training page. Two check boxes act as a
 * radio group: the one matching the configured level starts checked, and a change clears the
 * other, writes the level to the configuration and saves.
 */
#include "QNTrainAILobbyPage.h"

#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNConfig.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGameMode.h"
#include "QNScreensCommon.h"

_QNTrainAILobbyPage::_QNTrainAILobbyPage() : _QNBaseTrainLobbyPage(_QNGameMode::Computer, 0)
{
}

void _QNTrainAILobbyPage::Build()
{
    BuildRows("AIGame");
}

void _QNTrainAILobbyPage::AddLevelChoice()
{
    _QNGUITextBox* caption = AddCaption("SelectLevelDescription", 0.0f);
    const int level = g_QNConfig ? g_QNConfig->_aiLevel : 0;
    float y = ControlsY(caption);
    const char* const labels[2] = {"Novice", "Apprentice"};
    // The tag serves as label index, array index and stored level alike, so the order of the
    // labels must not change.
    for (int tag = 0; tag < 2; ++tag)
    {
        _QNCheckBox* box = MakeLabelledBox(tag, screens::Text(labels[tag]));
        box->SetChecked(level == tag);
        box->SetCallbacks(new _QNDefaultCallback<_QNTrainAILobbyPage>(this, &_QNTrainAILobbyPage::OnLevelChanged),
                          new _QNDefaultCheckCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::MayToggleRadio));
        box->SetPosition(ControlsX(), y);
        y += box->GetBox()->GetHeight();
        _scroll->AddSubview(box);
        _levelBoxes[tag] = box;
    }
}

void _QNTrainAILobbyPage::OnLevelChanged(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    // The tag is stored as the level, so anything other than 0 or 1 is dropped.
    if (!box || box->_tag < 0 || box->_tag > 1)
        return;
    CheckOnly(_levelBoxes, 2, box);
    if (g_QNConfig)
        g_QNConfig->SetAILevel(box->_tag);
    Save();
}
