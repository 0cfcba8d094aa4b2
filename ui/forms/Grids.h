// A grid of cells, each with a text and an object of the program's, drawn by the grid or by the
// program (OnDrawCell). The current cell moves with the mouse and the arrow keys; every move, by
// the user or by the program, is reported as a click, and so is a click on the current cell.
#pragma once

#include "ui/forms/Controls.h"

namespace forms {

enum class TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goDrawFocusSelected
};
const rtl::TEnumInfo& EnumInfo(TGridOption);
using TGridOptions = rtl::TSet<TGridOption>;

enum TGridDrawStateFlags : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };

// Draws a cell into Dc within Rect; the brush of Dc is the cell's background (the highlight for
// the selected cell).
using TDrawCellEvent = std::function<void(rtl::TComponent* sender, int column, int row, HDC dc,
                                          const RECT& rect, unsigned state)>;
using TKeyPressEvent = std::function<void(rtl::TComponent* sender, wchar_t& key)>;

class TStringGrid : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TStringGrid(rtl::TComponent* owner);

    int ColCount() const { return FColCount; }
    void SetColCount(int v);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int v);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int v) {
        FFixedCols = v;
        Changed();
    }
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int v) {
        FFixedRows = v;
        Changed();
    }
    int DefaultColWidth() const { return FColWidth; }
    void SetDefaultColWidth(int v) {
        FColWidth = v;
        Changed();
    }
    int DefaultRowHeight() const { return FRowHeight; }
    void SetDefaultRowHeight(int v) {
        FRowHeight = v;
        Changed();
    }
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions v) {
        FOptions = v;
        Changed();
    }

    std::string Cells(int column, int row) const;
    void SetCells(int column, int row, const std::string& text);
    void* Objects(int column, int row) const;
    void SetObjects(int column, int row, void* object);
    // The current cell.
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    void SetCurrent(int column, int row);
    // The cell's rectangle in the client area.
    RECT CellRect(int column, int row) const;

    TDrawCellEvent OnDrawCell;
    TNotifyEvent OnClick;
    TKeyPressEvent OnKeyPress;
    void ChangeScale(int m, int d) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override { return WS_EX_CLIENTEDGE; }
    void InitWindow() override { Changed(); }

private:
    struct TCell {
        std::string Text;
        void* Object = nullptr;
    };
    TCell& At(int column, int row);
    void Changed();
    void Paint(HDC dc);
    void ScrollTo(int row);
    int FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
    int FColWidth = 64, FRowHeight = 24;
    TGridOptions FOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine,
                          TGridOption::goVertLine, TGridOption::goHorzLine};
    std::vector<TCell> FCells;
    int FCol = 1, FRow = 1;
    int FTopRow = 0;
};

void RegisterGridClasses();

} // namespace forms
