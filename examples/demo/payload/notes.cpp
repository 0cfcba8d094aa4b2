// Quillmore Notes, the demo's program: lists the notes (*.txt) in the Samples folder beside it
// and shows the one selected, with its line and word counts from notesfmt.dll.
#include "notesfmt.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int IdList = 1, IdText = 2, IdStatus = 3;

HWND List, Text, Status;
std::wstring SamplesDir;
std::vector<std::wstring> Files; // relative to SamplesDir, in the order of the list

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Finds the notes of Dir (relative to SamplesDir) and of its subfolders.
void FindNotes(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((SamplesDir + dir + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != L"." && name != L"..")
                FindNotes(dir + name + L"\\");
        } else if (name.size() > 4 && !lstrcmpiW(name.c_str() + name.size() - 4, L".txt")) {
            Files.push_back(dir + name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Shows note Index: its text (UTF-8 or ASCII) and its counts.
void ShowNote(int index) {
    const HANDLE file = CreateFileW((SamplesDir + Files[index]).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (file != INVALID_HANDLE_VALUE) {
        bytes.resize(GetFileSize(file, nullptr));
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        CloseHandle(file);
    }
    std::wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    text.data(), static_cast<int>(text.size())));
    SetWindowTextW(Text, text.c_str());
    int lines = 0, words = 0;
    NotesCount(text.c_str(), &lines, &words);
    const std::wstring status = Files[index] + L": " + std::to_wstring(lines) + L" lines, " +
                                std::to_wstring(words) + L" words";
    SetWindowTextW(Status, status.c_str());
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const auto instance = reinterpret_cast<LPCREATESTRUCTW>(lParam)->hInstance;
        const auto child = [&](const wchar_t* cls, DWORD style, int id) {
            return CreateWindowExW(WS_EX_CLIENTEDGE, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0,
                                   0, 0, window, reinterpret_cast<HMENU>(INT_PTR{id}), instance,
                                   nullptr);
        };
        List = child(L"LISTBOX", LBS_NOTIFY | WS_VSCROLL, IdList);
        Text = child(L"EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL, IdText);
        Status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(INT_PTR{IdStatus}), instance, nullptr);
        FindNotes(L"");
        // In name order, whatever order the file system lists them in.
        std::sort(Files.begin(), Files.end(), [](const std::wstring& a, const std::wstring& b) {
            return lstrcmpiW(a.c_str(), b.c_str()) < 0;
        });
        for (const std::wstring& file : Files)
            SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.c_str()));
        if (Files.empty())
            SetWindowTextW(Status, (L"No notes in " + SamplesDir).c_str());
        else {
            SendMessageW(List, LB_SETCURSEL, 0, 0);
            ShowNote(0);
        }
        return 0;
    }
    case WM_SIZE: {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        MoveWindow(List, 0, 0, 180, height - 24, TRUE);
        MoveWindow(Text, 180, 0, width - 180, height - 24, TRUE);
        MoveWindow(Status, 4, height - 20, width - 8, 18, TRUE);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IdList && HIWORD(wParam) == LBN_SELCHANGE) {
            const auto index = static_cast<int>(SendMessageW(List, LB_GETCURSEL, 0, 0));
            if (index >= 0)
                ShowNote(index);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    SamplesDir = ProgramFolder() + L"Samples\\";
    WNDCLASSW cls{};
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"QuillmoreNotes";
    RegisterClassW(&cls);
    const std::wstring title = std::wstring(L"Quillmore Notes ") + NotesFormatVersion();
    const HWND window =
        CreateWindowExW(0, cls.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 640, 400, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
