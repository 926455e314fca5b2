#pragma once

#include "QNBaseScrollWindow.h"
#include "QNStatisticsRow.h"

#include <cstdint>
#include <string>

class _QNBackButton;
class _QNGUIButton;
class _QNGUIComponent;
class _QNGUIScroll;
class _QNGUITable;
class _QNGUITableCell;
class _QNGUITextBox;
class _QNMatchStatistics;

// The statistics window base: an information board with a table, the buttons that switch between
// the main tab (0) and the last-match tab (4), an info text over the table, a Preview button that
// replays the last match, and the last-match tab itself. The GUI manager keeps at most one, outside
// its window stack; the window closes through the manager.
class _QNBaseStatistics : public _QNBaseScrollWindow
{
public:
    static constexpr int kMainTab = 0;
    static constexpr int kLastMatchTab = 4;
    // Tags of a row's label and value text boxes.
    static constexpr int kLabelTag = 1;
    static constexpr int kValueTag = 2;

    explicit _QNBaseStatistics(int tab);
    ~_QNBaseStatistics() override;

    void BuildUI() override;
    void Show() override;
    // Key 33 closes the window; other keys are not handled.
    bool OnKeyPress(int keyCode) override;
    // The paper's exit (clicked by the quit button and the close key): asks the manager to close
    // the window and runs the pending after-close callback once.
    void OnWillClose() override;

    // The record shown on the last-match tab; not owned, may be null.
    void SetLastMatch(_QNMatchStatistics* record) { _lastMatch = record; }
    // Shows the store's last match of the kind (0 computer, 1 one device, 3 online), looked up at
    // each use: the store replaces its records while the window is open.
    void SetLastMatchFromStore(int kind) { _storeKind = kind; }
    _QNMatchStatistics* GetLastMatch() const;
    int GetTab() const { return _tab; }
    // Stores a tab number without showing it.
    virtual void SetTab(int tab) { _tab = tab; }

    virtual void ShowMainTab();
    virtual void ShowLastMatchTab();
    virtual bool OnLastMatchButton(_QNGUIComponent* sender);
    virtual bool OnStatisticsButton(_QNGUIComponent* sender);
    // The title of the current tab; the paper's SetTitle (text) stays reachable.
    using _QNBaseScrollWindow::SetTitle;
    virtual void SetTitle();

    // The table's data source; the base answers 0 or nothing.
    virtual int NumberOfSections() { return 0; }
    virtual int HeaderHeight(int section);
    virtual std::string HeaderTitle(int section);
    virtual int NumberOfRows(int section);
    virtual int RowHeight(int section, int row);
    virtual _QNStatisticsRow RowAt(int section, int row);

    // The last-match tab's five sections for the record shown (section 1 online only).
    int LastMatchRows(int section, bool online);
    int LastMatchRowHeight(int section, int row);

    // Lays the table out again from the data source and scrolls to the top. Only the entries in
    // view have cells; the table hands out the ones that scrolled away for the next entries.
    void ReloadTable();

    _QNGUITable* GetTable() const { return _table; }
    _QNGUITextBox* GetInfoText() const { return _infoText; }
    _QNGUIButton* GetPreviewButton() const { return _previewButton; }
    _QNGUIButton* GetLastMatchButton() const { return _lastMatchButton; }
    _QNGUIButton* GetStatisticsButton() const { return _statisticsButton; }
    _QNBackButton* GetQuitButton() const { return _quitButton; }
    // The label and value text boxes of a row with a cell (null when the row has none).
    _QNGUITextBox* FindLabel(int section, int row) const;
    _QNGUITextBox* FindValue(int section, int row) const;

protected:
    bool OnPreviewTap(_QNGUIComponent* sender);
    // Shows the info text (Text of the key) in place of the table.
    void ShowInfo(const char* key);
    // A replay asked for during a match in play: "chip_denied" and the toast that says so.
    void RefuseDuringMatch();
    // The base's tab step: title, table shown and reloaded, busy hidden.
    void ShowTab(int tab, bool preview);

    int _tab;
    _QNBackButton* _quitButton = nullptr;
    _QNGUIButton* _lastMatchButton = nullptr;
    _QNGUIButton* _statisticsButton = nullptr;
    _QNGUITextBox* _infoText = nullptr;
    _QNGUITable* _table = nullptr;
    _QNGUIButton* _previewButton = nullptr;
    _QNMatchStatistics* _lastMatch = nullptr;
    int _storeKind = -1;

    // A button of the picture "<stem>_ru.png" or "<stem>_en.png" on the paper.
    _QNGUIButton* AddPictureButton(const char* stem, float width, float height, float x, float y);
    // Fill the table's cell of an entry, handed out empty and sized: a white frame with the title,
    // and a label-and-value row.
    virtual void FillHeader(_QNGUIComponent* cell, int section);
    virtual void FillCell(_QNGUIComponent* cell, int section, int row, float height);
    // A text box in the font and size, brown, vertically centred, with the horizontal alignment.
    static _QNGUITextBox* MakeText(const char* font, float size, int alignment);
    // A row's label (with what follows it up to labelEnd) and right-aligned value, both laid across
    // the row's width: when they would meet, the value shrinks into the room the label leaves.
    static void KeepApart(_QNGUITextBox* label, _QNGUITextBox* value, float labelEnd, float width);

public:
    // The tag of a row's view in the table.
    static int RowTag(int section, int row);

private:
    bool OnQuitTap(_QNGUIComponent* sender);
    // The table's data source.
    std::int32_t TableSections(_QNGUITable* table);
    std::int32_t TableHeaderHeight(_QNGUITable* table, std::int32_t section);
    _QNGUITableCell* TableHeader(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRows(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row);
    _QNGUITableCell* TableCell(_QNGUITable* table, std::int32_t section, std::int32_t row);
    // A free cell of the kind, emptied and sized for the entry.
    _QNGUITableCell* TakeCell(std::int32_t reuseId, float height);
};
