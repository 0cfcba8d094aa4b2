// BrackwenLoadProgram.exe, the distribution's setup.exe: unpacks setup.1 into a new private
// directory under the user's temporary folder and starts the install program there, then waits
// for it and ends with its exit code. Text is UTF-8 inside, UTF-16 at the Windows calls.
#include "common/routines_API.h"
#include "loader/SetupArchive.h"
#include "archive/routines_FileStreams.h"

#include <cstdlib>
#include <memory>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

// A static libstdc++ reports an uncaught exception through its demangler, some 45 KB that every
// distribution would carry; wWinMain catches every exception, so termination needs no text.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

namespace bw {

namespace {

const wchar_t* const Title = L"Setup";
const wchar_t* const ProgressClass = L"BrackwenLoaderProgress";
// The loader's own exit codes, as Windows Installer numbers them.
constexpr int ExitFailure = 1603;
constexpr int ExitUserCancel = 1602;

// The small window shown while setup.1 is unpacked: a line of text and a progress bar.
class TProgressWindow {
public:
    explicit TProgressWindow(HINSTANCE instance) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSW wc{};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = ProgressClass;
        RegisterClassW(&wc);
        const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
        RECT r{0, 0, 360, 80};
        AdjustWindowRect(&r, style, FALSE);
        const int w = r.right - r.left, h = r.bottom - r.top;
        FWindow = CreateWindowExW(
            0, ProgressClass, Title, style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
        const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        const HWND text =
            CreateWindowExW(0, L"STATIC", L"Preparing the installation...", WS_CHILD | WS_VISIBLE,
                            16, 14, 328, 20, FWindow, nullptr, instance, nullptr);
        SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        FBar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 16, 42, 328, 18,
                               FWindow, nullptr, instance, nullptr);
        SendMessageW(FBar, PBM_SETRANGE32, 0, Steps);
        ShowWindow(FWindow, SW_SHOW);
        UpdateWindow(FWindow);
    }
    ~TProgressWindow() { DestroyWindow(FWindow); }
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    HWND Handle() const { return FWindow; }

    void Show(std::int64_t done, std::int64_t total) {
        SendMessageW(FBar, PBM_SETPOS, total > 0 ? static_cast<WPARAM>(done * Steps / total) : 0,
                     0);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

private:
    static constexpr int Steps = 1000;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
        // Unpacking cannot be stopped half-way: the window stays until it is done.
        if (message == WM_CLOSE)
            return 0;
        return DefWindowProcW(window, message, w, l);
    }

    HWND FWindow;
    HWND FBar;
};

// Arg as one command-line argument of a Windows program, quoted when it holds blanks or quotes:
// backslashes are literal except before a quote, where each must be doubled.
std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// A new directory of this run's own under the user's temporary folder.
std::string CreatePrivateDirectory() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        throw ELoader("Cannot find the temporary folder.");
    // CreateDirectory fails on an existing name, so a name in use by anyone is never shared.
    DWORD unique = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 1000; ++attempt, ++unique) {
        wchar_t name[16];
        wsprintfW(name, L"BWS%08X.tmp", unique);
        const std::wstring dir = std::wstring(temp, n) + name;
        if (CreateDirectoryW(dir.c_str(), nullptr))
            return Narrow(dir);
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw ELoader("Cannot create a folder for the setup files in the temporary folder " +
                  Narrow(std::wstring(temp, n)) + ".");
}

// Removes the private directory and the files unpacked into it.
void RemovePrivateDirectory(const std::string& dir, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        DeleteFileW(Widen(file).c_str());
    RemoveDirectoryW(Widen(dir).c_str());
}

struct TArguments {
    bool ToDisk = false; // "*TODISK": the install program copies the distribution to floppies
};

TArguments ParseArguments() {
    TArguments args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; argv && i < count; ++i)
        if (lstrcmpiW(argv[i], L"*TODISK") == 0)
            args.ToDisk = true;
    LocalFree(argv);
    return args;
}

// Starts Program in its directory with Arguments, waits for it and answers its exit code. The
// install program asks for administrator rights in its manifest: the shell shows the elevation
// prompt for it, where CreateProcess would fail with ERROR_ELEVATION_REQUIRED.
int RunInstallProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::wstring parameters;
    for (const std::string& arg : arguments)
        parameters += (parameters.empty() ? L"" : L" ") + QuoteArgument(Widen(arg));
    const std::wstring file = Widen(program), dir = Widen(ExtractFilePath(program));
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpFile = file.c_str();
    run.lpParameters = parameters.c_str();
    run.lpDirectory = dir.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&run) || !run.hProcess) {
        // The user declined the elevation prompt: a cancel, not an error.
        if (GetLastError() == ERROR_CANCELLED)
            return ExitUserCancel;
        throw ELoader("Cannot start the install program " + program + ".");
    }
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = ExitFailure;
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
    return static_cast<int>(code);
}

int Run(HINSTANCE instance) {
    const TArguments args = ParseArguments();
    const std::string setupExe = ProgramFileName();
    std::string dir;
    std::vector<std::string> files;
    try {
        const TArchiveLocation location = LocateSetupArchive(setupExe);
        dir = CreatePrivateDirectory();
        {
            TProgressWindow window(instance);
            UnpackSetupArchive(
                location, dir,
                [&](std::int64_t done, std::int64_t total) { window.Show(done, total); }, files);
        }
        // The install program is the first file of setup.1: the build writes it first, then
        // the pre-setup files. The shell would open any other kind of file with its viewer.
        const std::string& program = files.front();
        if (lstrcmpiW(Widen(program.substr(ChangeFileExt(program, "").size())).c_str(), L".exe"))
            throw ELoader("The setup file " + location.Path +
                          " holds no install program: its "
                          "first file " +
                          ExtractFileName(program) + " is not a program.");
        std::vector<std::string> arguments = {
            "-s" + ExcludeTrailingPathDelimiter(ExtractFilePath(setupExe))};
        if (location.SelfExtracting)
            arguments.push_back("-e" + ExtractFileName(setupExe));
        // The directory is this run's own: the install program removes it when it is done.
        arguments.push_back("-c");
        if (args.ToDisk)
            arguments.push_back("-f");
        return RunInstallProgram(program, arguments);
    } catch (const std::exception& e) {
        if (!dir.empty())
            RemovePrivateDirectory(dir, files);
        MessageBoxW(nullptr, Widen(e.what()).c_str(), Title, MB_OK | MB_ICONERROR);
        return ExitFailure;
    }
}

} // namespace

} // namespace bw

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return bw::Run(instance);
}
