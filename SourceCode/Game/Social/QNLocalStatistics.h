#pragma once

#include "QNBaseStatistics.h"

// The offline statistics of the store: games against the computer per level (kinds 0 and 4), or
// games of two players on one device (kind 1); other kinds show the last match only (kind 2
// without the statistics button).
class _QNLocalStatistics : public _QNBaseStatistics
{
public:
    _QNLocalStatistics(int kind, int tab);

    void BuildUI() override;
    void Show() override;
    void ShowMainTab() override;
    void ShowLastMatchTab() override;
    void SetTitle() override;

    int NumberOfSections() override;
    std::string HeaderTitle(int section) override;
    int NumberOfRows(int section) override;
    int RowHeight(int section, int row) override;
    _QNStatisticsRow RowAt(int section, int row) override;

    int GetKind() const { return _kind; }

protected:
    bool IsComputerKind() const { return _kind == 0 || _kind == 4; }
    // A nearby match (kind 2) keeps no record: the window never shows another match's.
    bool HasRecord() const { return GetLastMatch() != nullptr && _kind != 2; }

    int _kind;

private:
    // The last-match sections the local window shows: no rating section.
    static int SheetSection(int section) { return section == 0 ? 0 : section + 1; }
};
