#pragma once

#include "QNGUIComponent.h"
#include "QNTableCallback.h"

class _QNCallback;
class _QNGUITable;
class _QNNetworkPacket;

// The base of the five lobby pages: everything a page adds lives in its content container, and a
// loading overlay (tag 999) may cover the page while it waits for the server.
class _QNBaseLobbyPage : public _QNGUIComponent
{
public:
    static constexpr int kLoadingTag = 999;

    _QNBaseLobbyPage();

    // Builds the page's components, once, right after the lobby laid the page out.
    virtual void Build() {}
    // The page became the shown page.
    virtual void OnShow() {}
    // The page was detached.
    virtual void OnHide() {}
    // Reads the page's block of the lobby state (packet 31).
    virtual void OnLobbyState(_QNNetworkPacket* packet) { (void)packet; }
    // Reads one lobby update entry of a kind the page knows and returns true; false without reading.
    virtual bool OnLobbyUpdate(int kind, _QNNetworkPacket* packet)
    {
        (void)kind;
        (void)packet;
        return false;
    }
    virtual void ShowBusy() {}
    // Hides the loading overlay and brings the content back.
    virtual void HideBusy();

    // A page header over `parent`: a pulsing shine, the title and the limiter under it.
    void AddTitle(const char* title, _QNGUIComponent* parent);
    void AddContent(_QNGUIComponent* component);
    // Covers the page with the loading overlay; the time-out callback is owned from now on.
    void ShowLoading(const char* text, _QNCallback* timeout, float seconds);

    _QNGUIComponent* GetContent() const { return _content; }

protected:
    // A touchable table filling the content, with the white scrollbar, asking `page`'s six table
    // members for its sections and rows.
    template <class Page>
    _QNGUITable* AddTable(Page* page)
    {
        _QNTableCallback* source =
            new _QNDefaultTableCallback<Page>(page, &Page::TableSections, &Page::TableHeaderHeight, &Page::TableHeader,
                                              &Page::TableRows, &Page::TableRowHeight, &Page::TableCell);
        return AddTable(source);
    }
    // Takes `source`.
    _QNGUITable* AddTable(_QNTableCallback* source);
    // Deletes the table and nulls it: its cells' callbacks point at the page, so it goes before.
    static void DeleteTable(_QNGUITable*& table);

    _QNGUIComponent* _content;  // a child
};
