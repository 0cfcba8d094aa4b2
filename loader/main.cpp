// BrackwenLoadProgram.exe, the distribution's setup.exe: unpacks setup.1 into a new private
// directory under the user's temporary folder and starts the install program there, then waits
// for it and ends with its exit code. It is copied into every distribution, so it is written
// small: Win32 and zlib only, no C++ run-time library, no exceptions; a failure is reported
// where it is found and ends the program (Fail).
#include "loader/SetupArchive.h"

#include <stdlib.h>
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

namespace bw {

namespace {

const wchar_t* const Title = L"Setup";
const wchar_t* const ProgressClass = L"BrackwenLoaderProgress";
// The loader's own exit codes, as Windows Installer numbers them.
constexpr int ExitFailure = 1603;
constexpr int ExitUserCancel = 1602;
constexpr int ProgressSteps = 1000;

// What a failure undoes: the progress window, and the private directory with all that was
// unpacked into it (empty until it is made).
HWND ProgressWindow;
HWND ProgressBar;
TText PrivateDir;

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    // Unpacking cannot be stopped half-way: the window stays until it is done.
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcW(window, message, w, l);
}

// Shows the small window of the unpacking: a line of text and a progress bar. The common
// controls are loaded here, not with the program: an unattended run never shows the window.
void ShowProgressWindow(HINSTANCE instance) {
    using TInitCommonControlsEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const HMODULE controlsLibrary = LoadLibraryW(L"comctl32.dll");
    const auto initCommonControlsEx =
        controlsLibrary ? reinterpret_cast<TInitCommonControlsEx>(reinterpret_cast<void*>(
                              GetProcAddress(controlsLibrary, "InitCommonControlsEx")))
                        : nullptr;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    if (initCommonControlsEx)
        initCommonControlsEx(&controls);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProgressWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ProgressClass;
    RegisterClassW(&wc);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
    RECT r{0, 0, 360, 80};
    AdjustWindowRect(&r, style, FALSE);
    const int w = r.right - r.left, h = r.bottom - r.top;
    ProgressWindow = CreateWindowExW(
        0, ProgressClass, Title, style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
        (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
    const HWND text =
        CreateWindowExW(0, L"STATIC", L"Preparing the installation...", WS_CHILD | WS_VISIBLE, 16,
                        14, 328, 20, ProgressWindow, nullptr, instance, nullptr);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    ProgressBar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 16, 42, 328, 18,
                                  ProgressWindow, nullptr, instance, nullptr);
    SendMessageW(ProgressBar, PBM_SETRANGE32, 0, ProgressSteps);
    ShowWindow(ProgressWindow, SW_SHOW);
    UpdateWindow(ProgressWindow);
}

void ShowProgress(std::int64_t done, std::int64_t total) {
    SendMessageW(ProgressBar, PBM_SETPOS,
                 total > 0 ? static_cast<WPARAM>(done * ProgressSteps / total) : 0, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CloseProgressWindow() {
    if (ProgressWindow)
        DestroyWindow(ProgressWindow);
    ProgressWindow = nullptr;
}

// Makes a new directory of this run's own under the user's temporary folder: PrivateDir.
void CreatePrivateDirectory() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        Fail(TText(L"Cannot find the temporary folder."));
    // CreateDirectory fails on an existing name, so a name in use by anyone is never shared.
    DWORD unique = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 1000; ++attempt, ++unique) {
        wchar_t name[16];
        wsprintfW(name, L"BWS%08X.tmp", unique);
        PrivateDir.Cut(0);
        PrivateDir.Add(temp, static_cast<int>(n)).Add(name);
        if (CreateDirectoryW(PrivateDir.Chars(), nullptr))
            return;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    PrivateDir.Cut(0);
    TText message(L"Cannot create a folder for the setup files in the temporary folder ");
    message.Add(temp, static_cast<int>(n)).Add(L".");
    Fail(message);
}

// Removes the private directory and every file in it: all of them were unpacked by this run.
void RemovePrivateDirectory() {
    const int length = PrivateDir.Length();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(PrivateDir.Add(L"\\*").Chars(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        PrivateDir.Cut(length);
        DeleteFileW(PrivateDir.Add(L"\\").Add(found.cFileName).Chars());
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    PrivateDir.Cut(length);
    RemoveDirectoryW(PrivateDir.Chars());
    PrivateDir.Cut(0);
}

// "*TODISK" (any case) among the program's arguments: the install program copies the
// distribution to floppies.
// The arguments as the C run-time split them: the shell's splitter would load the shell.
bool ToDiskRequested() {
    for (int i = 1; __wargv && i < __argc; ++i)
        if (lstrcmpiW(__wargv[i], L"*TODISK") == 0)
            return true;
    return false;
}

// "-q" (any case) among the arguments: an unattended installation, which shows nothing at all.
bool Quiet = false;
// The argument "-l<file>" of the install program's log, the file with its full path: the
// install program runs in the private directory.
wchar_t LogArgument[32768];

// The install program's hidden forms need the desktop, which Wine runs as a process of its own
// that takes a good part of a second to start. An unattended run, which shows nothing itself,
// asks for it on a thread of its own at once, and the unpacking goes on meanwhile.
DWORD WINAPI AskForDesktop(void*) {
    GetDesktopWindow();
    return 0;
}

void ReadUnattendedArguments() {
    for (int i = 1; __wargv && i < __argc; ++i) {
        const wchar_t* arg = __wargv[i];
        if (lstrcmpiW(arg, L"-q") == 0)
            Quiet = true;
        else if (arg[0] == L'-' && (arg[1] == L'l' || arg[1] == L'L') && arg[2]) {
            lstrcpyW(LogArgument, L"-l");
            if (!GetFullPathNameW(arg + 2, 32768 - 2, LogArgument + 2, nullptr))
                lstrcpynW(LogArgument + 2, arg + 2, 32768 - 2);
        }
    }
}

// Appends Arg to Line as one command-line argument of a Windows program, after a blank unless
// it is the first; quoted when it holds blanks or quotes: backslashes are literal except before
// a quote, where each must be doubled.
void AddArgument(TText& line, const TText& arg) {
    if (line.Length() > 0)
        line.Add(L" ");
    const wchar_t* s = arg.Chars();
    bool plain = arg.Length() > 0;
    for (int i = 0; i < arg.Length(); ++i)
        plain = plain && s[i] != L' ' && s[i] != L'\t' && s[i] != L'"';
    if (plain) {
        line.Add(arg);
        return;
    }
    const auto addBackslashes = [&](int count) {
        for (; count > 0; --count)
            line.Add(L"\\");
    };
    line.Add(L"\"");
    int backslashes = 0;
    for (int i = 0; i < arg.Length(); ++i) {
        if (s[i] == L'\\') {
            ++backslashes;
            continue;
        }
        addBackslashes(s[i] == L'"' ? 2 * backslashes + 1 : backslashes);
        backslashes = 0;
        line.Add(&s[i], 1);
    }
    addBackslashes(2 * backslashes);
    line.Add(L"\"");
}

// Starts Program in the private directory with Parameters, waits for it and answers its exit
// code. The install program asks for administrator rights in its manifest: when this program does
// not have them, CreateProcess fails with ERROR_ELEVATION_REQUIRED and the shell is asked instead,
// which shows the elevation prompt. The shell is loaded only then: loading it costs a good part of
// this program's start-up.
TText CommandLine;                            // static for its size
constexpr DWORD ErrorElevationRequired = 740; // ERROR_ELEVATION_REQUIRED; MinGW's headers lack it

int RunInstallProgram(const TText& program, const TText& parameters) {
    TText& line = CommandLine;
    line.Add(L"\"").Add(program).Add(L"\" ").Add(parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    HANDLE process = nullptr;
    if (CreateProcessW(program.Chars(), line.Chars(), nullptr, nullptr, FALSE, 0, nullptr,
                       PrivateDir.Chars(), &startup, &started)) {
        CloseHandle(started.hThread);
        process = started.hProcess;
    } else if (GetLastError() == ErrorElevationRequired) {
        using TShellExecuteEx = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
        const HMODULE shell = LoadLibraryW(L"shell32.dll");
        const auto shellExecuteEx =
            shell ? reinterpret_cast<TShellExecuteEx>(
                        reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteExW")))
                  : nullptr;
        SHELLEXECUTEINFOW run{};
        run.cbSize = sizeof run;
        run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        run.lpFile = program.Chars();
        run.lpParameters = parameters.Chars();
        run.lpDirectory = PrivateDir.Chars();
        run.nShow = SW_SHOWNORMAL;
        if (shellExecuteEx && shellExecuteEx(&run))
            process = run.hProcess;
        // The user declined the elevation prompt: a cancel, not an error. The install program
        // never ran, so the directory is not kept for it.
        else if (GetLastError() == ERROR_CANCELLED) {
            RemovePrivateDirectory();
            return ExitUserCancel;
        }
    }
    if (!process) {
        TText message(L"Cannot start the install program ");
        Fail(message.Add(program).Add(L"."));
    }
    WaitForSingleObject(process, INFINITE);
    DWORD code = ExitFailure;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return static_cast<int>(code);
}

// The texts of one run, static for their size.
wchar_t ModuleName[32768];
TText SetupExe, Program, Argument, Parameters;
TArchiveLocation Location;

int Run(HINSTANCE instance) {
    const bool toDisk = ToDiskRequested();
    ReadUnattendedArguments();
    if (Quiet)
        if (const HANDLE asking = CreateThread(nullptr, 0, AskForDesktop, nullptr, 0, nullptr))
            CloseHandle(asking);
    SetupExe.Add(ModuleName, static_cast<int>(GetModuleFileNameW(nullptr, ModuleName, 32768)));
    const int setupExeName = SetupExe.FileNameStart();
    LocateSetupArchive(SetupExe, Location);
    CreatePrivateDirectory();
    if (!Quiet)
        ShowProgressWindow(instance);
    UnpackSetupArchive(Location, PrivateDir, ShowProgress, Program);
    CloseProgressWindow();

    // The install program is the first file of setup.1: the build writes it first, then the
    // pre-setup files. The shell would open any other kind of file with its viewer.
    const int programName = Program.FileNameStart();
    int dot = Program.Length();
    while (dot > programName && Program.Chars()[dot - 1] != L'.')
        --dot;
    if (dot == programName || lstrcmpiW(Program.Chars() + dot - 1, L".exe") != 0) {
        TText message(L"The setup file ");
        Fail(message.Add(Location.Path)
                 .Add(L" holds no install program: its first file ")
                 .Add(Program.Chars() + programName)
                 .Add(L" is not a program."));
    }

    const auto addArgument = [](const wchar_t* option, const wchar_t* value, int length) {
        Argument.Cut(0);
        AddArgument(Parameters, Argument.Add(option).Add(value, length));
    };
    // The folder of setup.exe, without a trailing backslash.
    int folder = setupExeName;
    if (folder > 0 &&
        (SetupExe.Chars()[folder - 1] == L'\\' || SetupExe.Chars()[folder - 1] == L'/'))
        --folder;
    addArgument(L"-s", SetupExe.Chars(), folder);
    if (Location.SelfExtracting)
        addArgument(L"-e", SetupExe.Chars() + setupExeName, -1);
    // The directory is this run's own: the install program removes it when it is done.
    addArgument(L"-c", L"", 0);
    if (toDisk)
        addArgument(L"-f", L"", 0);
    if (Quiet)
        addArgument(L"-q", L"", 0);
    if (LogArgument[0])
        addArgument(LogArgument, L"", 0);
    return RunInstallProgram(Program, Parameters);
}

// The message a failure shows, static for its size.
TText Shown;

} // namespace

void Fail(const TText& message) {
    CloseProgressWindow();
    if (PrivateDir.Length() > 0)
        RemovePrivateDirectory();
    // Names from setup.1 are shown with their control characters escaped as \xNN.
    for (int i = 0; i < message.Length(); ++i) {
        const wchar_t c = message.Chars()[i];
        if (c < L' ' || c == 0x7F) {
            wchar_t escaped[8];
            wsprintfW(escaped, L"\\x%02x", c);
            Shown.Add(escaped);
        } else {
            Shown.Add(&c, 1);
        }
    }
    if (!Quiet)
        MessageBoxW(nullptr, Shown.Chars(), Title, MB_OK | MB_ICONERROR);
    ExitProcess(ExitFailure);
}

} // namespace bw

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return bw::Run(instance);
}
