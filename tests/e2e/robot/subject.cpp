// A small window for the robot's own test: a label, an edit, a list box and three buttons.
// "OK" shows the edit's text in a message box "Subject Says" and exits with 7 once the box is
// closed; "Cancel" exits with 3; closing the window exits with 4, so that the test can tell which
// of its actions reached the program. "Help" stays disabled: the robot must not click it. Before
// its window appears it writes "pid N" (its Windows process id) to stdout, for the robot's --pid.
#include <windows.h>

#include <string>

namespace {

enum ControlId { idLabel = 100, idEdit, idList, idHelp };

constexpr int exitOk = 7;
constexpr int exitCancel = 3;
constexpr int exitClosed = 4;

HWND createChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x,
                 int y, int w, int h) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void createControls(HWND hwnd) {
    createChild(hwnd, L"Static", L"Your message:", 0, idLabel, 10, 10, 200, 20);
    createChild(hwnd, L"Edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, idEdit, 10, 35, 300,
                24);
    HWND list = createChild(hwnd, L"ListBox", L"", WS_BORDER | WS_VSCROLL, idList, 10, 70, 300, 80);
    // The second item is not ASCII: the robot's output must carry it as UTF-8.
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"First item"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Zweite Größe"));
    createChild(hwnd, L"Button", L"&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 10, 160, 90, 28);
    createChild(hwnd, L"Button", L"Cancel", WS_TABSTOP, IDCANCEL, 110, 160, 90, 28);
    createChild(hwnd, L"Button", L"&Help", WS_TABSTOP | WS_DISABLED, idHelp, 210, 160, 90, 28);
}

void showEditText(HWND hwnd) {
    HWND edit = GetDlgItem(hwnd, idEdit);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(edit, &text[0], static_cast<int>(text.size()))));
    MessageBoxW(hwnd, text.c_str(), L"Subject Says", MB_OK);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        createControls(hwnd);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        if (LOWORD(wParam) == IDOK) {
            showEditText(hwnd);
            PostQuitMessage(exitOk);
        } else if (LOWORD(wParam) == IDCANCEL) {
            PostQuitMessage(exitCancel);
        }
        return 0;
    case WM_CLOSE:
        PostQuitMessage(exitClosed);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void printProcessId() {
    std::string line = "pid " + std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    printProcessId();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"RobotSubject";
    if (!RegisterClassExW(&wc))
        return 1;
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"Robot Subject", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 340, 240, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(hwnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
