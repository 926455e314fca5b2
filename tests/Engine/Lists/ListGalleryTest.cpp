/*
 * Draws the list controls together in one scene and compares it with stored pictures, for a phone
 * and for a tablet. Build lays everything out in phone units times a factor, then opens the combo
 * box with a real tap before the picture is taken. One data source serves both tables and makes
 * cells on demand, reusing those no longer needed. Both tests share that layout, so a change to it
 * alters both pictures.
 */
#include "ListScene.h"
#include "QNCheckBox.h"
#include "QNComboBox.h"
#include "QNGUIImage.h"
#include "QNGUISlider.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNSpinner.h"
#include "QNTableCallback.h"

#include <string>

namespace {

// Sections of five rows under a header, each row a label on a striped background.
struct Rows
{
    float rowHeight = 20;
    int Sections(_QNGUITable*) { return 6; }
    // The cast drops the fraction: rows of 20 give headers of 24, rows of 32 give 38 from 38.4.
    int HeaderHeight(_QNGUITable*, int) { return static_cast<int>(rowHeight * 1.2f); }
    int Count(_QNGUITable*, int) { return 5; }
    int Height(_QNGUITable*, int, int) { return static_cast<int>(rowHeight); }
    _QNGUITableCell* Header(_QNGUITable* table, int section)
    {
        // Headers use reuse id 1 and rows use 2. The label's colour is set just when a cell is
        // made, so mixing the ids would put a header's light text on a row.
        _QNGUITableCell* cell = View(table, 1);
        cell->SetBackgroundColor(91, 58, 30, 255);
        Label(cell)->SetText(("Section " + std::to_string(section + 1)).c_str());
        return cell;
    }
    _QNGUITableCell* Cell(_QNGUITable* table, int section, int row)
    {
        _QNGUITableCell* cell = View(table, 2);
        const float shade = row % 2 ? 232 : 210;
        cell->SetBackgroundColor(shade, shade - 12, shade - 40, 255);
        // Text and background are set on each request, as a reused cell still shows its former
        // row. Section 2, row 3 reads "Row 14"; the 5 must match Count.
        Label(cell)->SetText(("Row " + std::to_string(section * 5 + row + 1)).c_str());
        return cell;
    }
    // Relies on the label being the cell's first child, which View sees to by adding it to a new
    // cell.
    static _QNGUITextBox* Label(_QNGUITableCell* cell) { return static_cast<_QNGUITextBox*>(cell->GetSubview(0)); }
    _QNGUITableCell* View(_QNGUITable* table, int reuseId)
    {
        // A reused cell already has its label; adding another would stack two texts.
        if (_QNGUITableCell* cell = table->DequeueReusableCell(reuseId))
            return cell;
        _QNGUITableCell* cell = table->CreateCell(reuseId);
        auto* label = new _QNGUITextBox;
        label->SetFont("1", static_cast<int>(rowHeight * 0.7f));
        label->SetColor(reuseId == 1 ? 242 : 30, reuseId == 1 ? 242 : 30, reuseId == 1 ? 242 : 30, 255);
        label->SetVerticalAlignment(1);
        label->SetLayout(kLayoutFill, rowHeight * 0.4f, 0, 0, 0);
        cell->AddSubview(label);
        return cell;
    }
    _QNTableCallback* Bind()
    {
        // The callback is given the address of this Rows, which must therefore outlive the tables
        // using it. Each table gets a callback of its own, but rowHeight is shared.
        return new _QNDefaultTableCallback<Rows>(this, &Rows::Sections, &Rows::HeaderHeight, &Rows::Header,
                                                 &Rows::Count, &Rows::Height, &Rows::Cell);
    }
};

// Tables mid-scroll with both bars, one cut by a clipping parent; labelled check boxes, a slider
// with two limiter marks, a spinner on item 2 and a combo box with its list open.
struct ListGallery : ListScene
{
    ListGallery(int width, int height, bool tablet, int scale) : ListScene(width, height, tablet, scale), k(tablet ? 1.6f : 1)
    {
    }

    _QNGUITable* MakeTable(_QNGUIComponent* parent, float x, float y, float w, float h, int style, bool front)
    {
        auto* table = new _QNGUITable;
        table->SetPosition(x, y);
        table->SetSize(w, h);
        table->SetScrollbarInFront(front);
        table->ShowScrollbar(true);
        table->SetScrollbarStyle(style);
        table->SetDataSource(rows.Bind());
        parent->AddSubview(table);
        table->ReloadData();
        // Comes after the reload, when the rows have given the table its content height. On the
        // phone a section is 24 + 5 * 20 = 124 high, so 137 lies 13 into the second header; on the
        // tablet, 219.2 lies about 21 past the 198 of the first section.
        table->SetContentOffset(0, 137 * k);
        return table;
    }

    void Build()
    {
        // Must come before the tables are made, since the heights and the label font are worked
        // out from it.
        rows.rowHeight = 20 * k;
        auto* felt = new _QNGUIComponent;
        felt->SetBackgroundColor(31, 77, 58, 255);
        felt->FillParent();
        gui.Append(felt, kLayerScreen);

        // A clipping panel that cuts the table's lower part and its left edge.
        auto* clip = Add(new _QNGUIComponent);
        clip->SetPosition(10 * k, 10 * k);
        clip->SetSize(170 * k, 150 * k);
        clip->SetBackgroundColor(30, 37, 48, 240);
        clip->SetClipping(true);
        // In phone units the table starts 10 left of the panel and reaches down to 200 where the
        // panel ends at 150, so 10 on the left and 50 below are cut.
        MakeTable(clip, -10 * k, 10 * k, 170 * k, 190 * k, 0, true);

        auto* panel = Add(new _QNGUIComponent);
        panel->SetPosition(190 * k, 10 * k);
        panel->SetSize(150 * k, 150 * k);
        panel->SetBackgroundColor(30, 37, 48, 240);
        // The bar is not in front here, so it takes a lane beside the rows; in the clipped table
        // it lies over them.
        MakeTable(panel, 5 * k, 5 * k, 140 * k, 140 * k, 1, false);

        const char* labels[2] = {"Sound", "Music"};
        for (int i = 0; i < 2; ++i)
        {
            auto* box = Add(new _QNCheckBox);
            box->SetPosition(10 * k, (170 + 32 * i) * k);
            auto* label = new _QNGUITextBox;
            label->SetFont("1", static_cast<int>(16 * k));
            label->SetColor(242, 242, 242, 255);
            label->SetSize(80 * k, 20 * k);
            label->SetVerticalAlignment(1);
            label->SetText(labels[i]);
            box->SetLabel(label, true);
            // One box is ticked and one is not, so the picture holds the marker and both label
            // fonts.
            box->SetChecked(i == 0);
        }

        auto* slider = Add(new _QNGUISlider);
        slider->SetSize(200 * k, slider->GetHeight());
        slider->SetPosition(130 * k, 170 * k);
        slider->AddLimiterMark(0.25f);
        slider->AddLimiterMark(0.5f);
        slider->_value = 0.6f;
        // The value was written straight to the field, so the knob has to be moved separately.
        slider->UpdateKnob();

        auto* spinner = Add(new _QNSpinner);
        spinner->SetPosition(130 * k, 215 * k);
        spinner->SetSize(200 * k, 60 * k);
        const float colours[5][3] = {{140, 47, 47}, {74, 144, 217}, {224, 165, 38}, {63, 175, 106}, {232, 220, 192}};
        for (int i = 0; i < 5; ++i)
        {
            auto* item = new _QNGUIComponent;
            item->SetSize(44 * k, 44 * k);
            item->SetBackgroundColor(colours[i][0], colours[i][1], colours[i][2], 255);
            auto* number = new _QNGUITextBox;
            number->SetFont("2", static_cast<int>(22 * k));
            number->SetColor(30, 30, 30, 255);
            number->SetHorizontalAlignment(1);
            number->SetVerticalAlignment(1);
            number->SetText(std::to_string(i + 1).c_str());
            item->AddSubview(number);
            number->FillParent();
            spinner->AddItem(item);
        }
        // Called once the items are in, as starting an empty spinner selects nothing. Index 2 is
        // the middle one, with two smaller items on either side.
        spinner->Start(2, nullptr);

        auto* combo = Add(new _QNComboBox);
        combo->SetPosition(350 * k, 20 * k);
        for (const char* text : {"Novice", "Apprentice", "Two players"})
            combo->AddItem(text, static_cast<int>(combo->GetItemCount()));
        combo->SelectById(1);
        // Lets the layout settle before the bounds are read for the tap; the 60 frames after it
        // give the list time to open fully.
        Frames(5);
        const float* b = combo->GetBounds();
        Tap((b[0] + b[2]) / 2, (b[1] + b[3]) / 2);
        Frames(60);
    }

    // Scales the layout alone: 1 on the phone, 1.6 on the tablet. It is separate from the scale
    // handed to ListScene, which is 2 on the phone and 1 on the tablet.
    float k;
    Rows rows;
};

struct PhoneLists : ListGallery
{
    PhoneLists() : ListGallery(569, 320, false, 2) {}
};

struct TabletLists : ListGallery
{
    TabletLists() : ListGallery(1024, 768, true, 1) {}
};

}  // namespace

TEST_F(PhoneLists, TablesBoxesSliderSpinnerAndAnOpenComboAtTwiceThePhonesScale)
{
    Build();
    EXPECT_TRUE(host->Matches("Engine/Lists", "lists_phone_2x", 3, 60));
}

TEST_F(TabletLists, TablesBoxesSliderSpinnerAndAnOpenComboOnATablet)
{
    Build();
    EXPECT_TRUE(host->Matches("Engine/Lists", "lists_tablet_1x", 3, 60));
}
