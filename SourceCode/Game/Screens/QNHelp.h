#pragma once

#include "QNGUIComponent.h"

#include <cstdint>
#include <string>

class _QNBackButton;
class _QNBaseScrollWindow;
class _QNGUIButton;
class _QNGUITable;
class _QNGUITableCell;
class _QNTableCallback;

// The engine's own help: an index of topics on a sheet of paper; a chosen topic's text fills the
// dimmed screen in a second table. Two index entries open the code of conduct and the privacy
// policy in the browser; three buttons open the maker's pages. Every text comes from the
// localisation tables by key.
class _QNHelp : public _QNGUIComponent
{
public:
    static constexpr int kNoTopic = -1;
    static constexpr int kCodeOfConduct = 21;
    static constexpr int kPrivacyPolicy = 22;

    // A topic row's text: "text#image" (the image "%s.png" beside the text), "text^link" (a link)
    // or plain text. The image form wins when its image part is not empty.
    struct Row
    {
        enum Kind
        {
            kPlain,
            kImage,
            kLink,
        };
        Kind kind = kPlain;
        std::string text;
        std::string target;  // the image stem or the address
    };
    static Row ParseRow(const char* text);
    // Image names from the texts become file names: plain names only.
    static bool IsPlainImageName(const std::string& name);

    // The topic table's sections (section 0 is the title) and the rows of a section.
    static int GetTopicSections(int topic);
    static int GetTopicRows(int topic, int section);

    _QNHelp();
    ~_QNHelp() override;

    bool OnKeyPress(int keyCode) override;

    // The data source of both tables.
    std::int32_t GetSectionCount(_QNGUITable* table);
    std::int32_t GetHeaderHeight(_QNGUITable* table, std::int32_t section);
    _QNGUITableCell* GetHeaderView(_QNGUITable* table, std::int32_t section);
    std::int32_t GetRowCount(_QNGUITable* table, std::int32_t section);
    std::int32_t GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row);
    _QNGUITableCell* GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row);

    bool OnIndexCellTapped(_QNGUIComponent* cell);
    void SelectTopic(int topic);
    void ReloadTopic();
    bool OnBack(_QNGUIComponent* sender);
    bool OpenTwitterPage(_QNGUIComponent* sender);
    bool OpenFacebookPage(_QNGUIComponent* sender);
    bool OpenSite(_QNGUIComponent* sender);

    int GetTopic() const { return _topic; }
    _QNGUITable* GetIndexTable() const { return _indexTable; }
    _QNGUITable* GetTopicTable() const { return _topicTable; }
    _QNBaseScrollWindow* GetWindow() const { return _window; }
    _QNGUIComponent* GetTopicPanel() const { return _topicPanel; }
    _QNBackButton* GetBackButton() const { return _backButton; }
    _QNGUIButton* GetTwitterButton() const { return _twitterButton; }
    _QNGUIButton* GetFacebookButton() const { return _facebookButton; }
    _QNGUIButton* GetLogoButton() const { return _logoButton; }

private:
    _QNTableCallback* MakeDataSource();
    _QNGUIButton* AddPictureButton(const char* picture, bool (_QNHelp::*tap)(_QNGUIComponent*));
    _QNGUITableCell* Reuse(_QNGUITable* table, std::int32_t reuseId);
    std::string TopicRowText(int section, int row) const;
    float Margin() const;

    _QNGUITable* _indexTable = nullptr;
    _QNGUITable* _topicTable = nullptr;
    int _topic = kNoTopic;
    _QNBaseScrollWindow* _window = nullptr;
    _QNGUIComponent* _topicPanel = nullptr;
    _QNBackButton* _backButton = nullptr;
    _QNGUIButton* _twitterButton = nullptr;
    _QNGUIButton* _facebookButton = nullptr;
    _QNGUIButton* _logoButton = nullptr;
};
