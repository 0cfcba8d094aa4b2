#include "ui/forms/Grids.h"

#include "common/routines_API.h"

#include <algorithm>

namespace forms {

using namespace rtl;

const TEnumInfo& EnumInfo(TGridOption) {
    static const TEnumInfo info{
        "TGridOption",
        {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goDrawFocusSelected"}};
    return info;
}

TClassInfo& TStringGrid::StaticClass() {
    static TClassInfo info = DefineClass<TStringGrid>(
        "TStringGrid", TControl::StaticClass(), [](TClassBuilder<TStringGrid>& b) {
            PublishSize(b, 320, 120);
            b.Property("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount, 5);
            b.Property("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount, 5);
            b.Property("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols, 1);
            b.Property("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows, 1);
            b.Property("DefaultColWidth", &TStringGrid::DefaultColWidth,
                       &TStringGrid::SetDefaultColWidth, 64);
            b.Property("DefaultRowHeight", &TStringGrid::DefaultRowHeight,
                       &TStringGrid::SetDefaultRowHeight, 24);
            b.Property("Options", &TStringGrid::Options, &TStringGrid::SetOptions,
                       TGridOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine,
                                    TGridOption::goVertLine, TGridOption::goHorzLine});
            b.Property("Color", &TStringGrid::Color, &TStringGrid::SetColor, clWindow);
        });
    return info;
}

TStringGrid::TStringGrid(TComponent* owner) : TControl(owner) {
    FColor = clWindow;
    FCells.resize(static_cast<std::size_t>(FColCount * FRowCount));
    SetBounds(0, 0, 320, 120);
}

const wchar_t* TStringGrid::WindowClass() const {
    return OwnWindowClass(L"BwGrid", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
}

DWORD TStringGrid::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | WS_VSCROLL;
}

void TStringGrid::SetColCount(int v) {
    std::vector<TCell> cells(static_cast<std::size_t>(std::max(0, v) * FRowCount));
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < std::min(v, FColCount); ++c)
            cells[static_cast<std::size_t>(r * v + c)] = At(c, r);
    FCells = std::move(cells);
    FColCount = std::max(0, v);
    Changed();
}

void TStringGrid::SetRowCount(int v) {
    FRowCount = std::max(0, v);
    FCells.resize(static_cast<std::size_t>(FColCount * FRowCount));
    Changed();
}

TStringGrid::TCell& TStringGrid::At(int column, int row) {
    if (column < 0 || column >= FColCount || row < 0 || row >= FRowCount)
        throw Exception(Format("Grid index out of range: column %d, row %d", column, row));
    return FCells[static_cast<std::size_t>(row * FColCount + column)];
}

std::string TStringGrid::Cells(int column, int row) const {
    return const_cast<TStringGrid*>(this)->At(column, row).Text;
}

void TStringGrid::SetCells(int column, int row, const std::string& text) {
    At(column, row).Text = text;
    Changed();
}

void* TStringGrid::Objects(int column, int row) const {
    return const_cast<TStringGrid*>(this)->At(column, row).Object;
}

void TStringGrid::SetObjects(int column, int row, void* object) {
    At(column, row).Object = object;
    Changed();
}

RECT TStringGrid::CellRect(int column, int row) const {
    // Fixed rows stay at the top; the others scroll by whole rows.
    const int shown = row < FFixedRows ? row : row - FTopRow;
    const int x = column * FColWidth, y = shown * FRowHeight;
    return {x, y, x + FColWidth, y + FRowHeight};
}

void TStringGrid::SetCurrent(int column, int row) {
    column = std::clamp(column, FFixedCols, std::max(FFixedCols, FColCount - 1));
    row = std::clamp(row, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    const bool moved = column != FCol || row != FRow;
    FCol = column;
    FRow = row;
    ScrollTo(row);
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
    if (moved && OnClick)
        OnClick(this);
}

void TStringGrid::ScrollTo(int row) {
    if (!HandleAllocated())
        return;
    RECT client;
    GetClientRect(Handle(), &client);
    const int visible = std::max(1, static_cast<int>(client.bottom - FFixedRows * FRowHeight) /
                                        std::max(1, FRowHeight));
    const int scrollable = FRowCount - FFixedRows;
    if (row - FFixedRows < FTopRow)
        FTopRow = row - FFixedRows;
    if (row - FFixedRows >= FTopRow + visible)
        FTopRow = row - FFixedRows - visible + 1;
    FTopRow = std::clamp(FTopRow, 0, std::max(0, scrollable - visible));
    SCROLLINFO si{sizeof si,
                  SIF_ALL | SIF_DISABLENOSCROLL,
                  0,
                  std::max(0, scrollable - 1),
                  static_cast<UINT>(visible),
                  FTopRow,
                  0};
    SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TStringGrid::Changed() {
    if (!HandleAllocated())
        return;
    ScrollTo(FRow);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TStringGrid::ChangeScale(int m, int d) {
    FColWidth = MulDiv(FColWidth, m, d);
    FRowHeight = MulDiv(FRowHeight, m, d);
    TControl::ChangeScale(m, d);
}

void TStringGrid::Paint(HDC dc) {
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, Brush());
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, line);
    const bool focused = GetFocus() == Handle();
    for (int r = 0; r < FRowCount; ++r) {
        if (r >= FFixedRows && r - FTopRow < FFixedRows)
            continue; // scrolled off
        for (int c = 0; c < FColCount; ++c) {
            RECT cell = CellRect(c, r);
            if (cell.top >= client.bottom)
                continue;
            const bool fixed = c < FFixedCols || r < FFixedRows;
            const bool selected = !fixed && c == FCol && r == FRow;
            const unsigned state = (fixed ? unsigned{gdFixed} : 0u) |
                                   (selected ? unsigned{gdSelected} : 0u) |
                                   (selected && focused ? unsigned{gdFocused} : 0u);
            RECT inner = cell;
            const bool vert =
                FOptions.Contains(fixed ? TGridOption::goFixedVertLine : TGridOption::goVertLine);
            const bool horz =
                FOptions.Contains(fixed ? TGridOption::goFixedHorzLine : TGridOption::goHorzLine);
            if (vert)
                --inner.right;
            if (horz)
                --inner.bottom;
            const bool highlight =
                selected && (focused || FOptions.Contains(TGridOption::goDrawFocusSelected));
            const int face = fixed ? COLOR_BTNFACE : highlight ? COLOR_HIGHLIGHT : -1;
            HBRUSH brush = face < 0 ? Brush() : GetSysColorBrush(face);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            SetBkColor(dc, face < 0 ? ColorToRGB(Color()) : GetSysColor(face));
            SetTextColor(dc, GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            if (OnDrawCell && !fixed) {
                OnDrawCell(this, c, r, dc, inner, state);
            } else {
                FillRect(dc, &inner, brush);
                RECT text = inner;
                text.left += 2;
                const std::wstring s = bw::Widen(At(c, r).Text);
                DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
            SelectObject(dc, oldBrush);
            if (vert) {
                MoveToEx(dc, cell.right - 1, cell.top, nullptr);
                LineTo(dc, cell.right - 1, cell.bottom);
            }
            if (horz) {
                MoveToEx(dc, cell.left, cell.bottom - 1, nullptr);
                LineTo(dc, cell.right, cell.bottom - 1);
            }
        }
    }
    SelectObject(dc, oldPen);
    DeleteObject(line);
    SelectObject(dc, oldFont);
}

LRESULT TStringGrid::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        Paint(dc);
        EndPaint(Handle(), &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(Handle(), nullptr, FALSE);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
        ::SetFocus(Handle());
        const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        const int column = x / std::max(1, FColWidth);
        const int shown = y / std::max(1, FRowHeight);
        const int row = shown < FFixedRows ? shown : shown + FTopRow;
        if (column < FColCount && row < FRowCount && column >= FFixedCols && row >= FFixedRows) {
            // A click on the current cell is a click too, though nothing moves.
            if (column == FCol && row == FRow) {
                if (OnClick)
                    OnClick(this);
            } else {
                SetCurrent(column, row);
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
            SetCurrent(FCol - 1, FRow);
            return 0;
        case VK_RIGHT:
            SetCurrent(FCol + 1, FRow);
            return 0;
        case VK_UP:
            SetCurrent(FCol, FRow - 1);
            return 0;
        case VK_DOWN:
            SetCurrent(FCol, FRow + 1);
            return 0;
        default:
            break;
        }
        break;
    case WM_CHAR:
        if (OnKeyPress) {
            wchar_t key = static_cast<wchar_t>(wParam);
            OnKeyPress(this, key);
            return 0;
        }
        break;
    case WM_VSCROLL: {
        int top = FTopRow;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
        case SB_PAGEUP:
            --top;
            break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
            ++top;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = HIWORD(wParam);
            break;
        default:
            break;
        }
        FTopRow = std::clamp(top, 0, std::max(0, FRowCount - FFixedRows - 1));
        SetScrollPos(Handle(), SB_VERT, FTopRow, TRUE);
        InvalidateRect(Handle(), nullptr, FALSE);
        return 0;
    }
    default:
        break;
    }
    return TControl::WndProc(message, wParam, lParam);
}

void RegisterGridClasses() {
    RegisterClassInfo(TStringGrid::StaticClass());
}

} // namespace forms
