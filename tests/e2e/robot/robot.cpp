// The end-to-end test robot: finds the top-level windows of other programs, reads their
// controls, clicks buttons and types into edits from outside, as a user would. Every command
// waits for what it needs until its timeout, so tests never sleep. Output is UTF-8, one fact a
// line; texts are escaped so that a text with a line break stays on its line.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int exitDone = 0;
constexpr int exitNotFound = 1;
constexpr int exitUsage = 2;

constexpr DWORD pollMs = 50;
constexpr const wchar_t* defaultTimeout = L"30"; // seconds
// A control that does not answer a message within this time is reported, not waited for.
constexpr UINT answerMs = 5000;

const wchar_t usageText[] = LR"(usage: robot COMMAND SELECTOR [OPTIONS]

Drives the windows of other programs as a user would.

Commands:
  wait  SELECTOR                   wait for a visible top-level window and print it
  list  SELECTOR                   print the window, then every control under it in z-order,
                                   with the items of list boxes and combo boxes
  click SELECTOR --button TEXT     click the visible, enabled button with this text
                                   ('&' and case ignored) in any matching window
  type  SELECTOR --edit INDEX --text TEXT
                                   set the text of the INDEX-th Edit control (0-based, in
                                   the z-order of the list command; it must be visible,
                                   enabled and not read-only)
  close SELECTOR                   send WM_CLOSE to the window
  gone  SELECTOR                   wait until no visible top-level window matches

Selector: at least one of --title, --title-contains, --class; every one given must match.
When several windows match, the topmost is used (click looks in all of them).
  --title T            the exact title
  --title-contains T   a part of the title
  --class C            the window class, case ignored (message boxes are #32770)
  --pid N              the window belongs to this Windows process id

Every command takes --timeout S: seconds to wait (default 30).

Output lines:
  window: class=C title=T
  control: id=N class=C text=T visible=0|1 enabled=0|1
  item: T
  clicked: T | typed: T | closed: T | gone
Texts escape '\' as \\, line feed as \n, carriage return as \r, tab as \t and other control
characters as \xHH.

Exit codes: 0 done; 1 window or control not found before the timeout (stderr says what was
looked for and lists the visible top-level windows); 2 usage error.
)";

// Ends the run with exit code 2.
struct UsageError {
    std::wstring message;
};

// Ends the run with exit code 1.
struct NotFound {
    std::wstring message;
};

// A window went away while the robot read it: the program is changing its windows, so the
// robot looks again.
struct Vanished {};

// ---- Output

std::string toUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
    return bytes;
}

void write(DWORD stream, const std::wstring& text) {
    HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    DWORD written = 0;
    // A console takes wide text; files and pipes get UTF-8 bytes.
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::string bytes = toUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void printLine(const std::wstring& line) {
    write(STD_OUTPUT_HANDLE, line + L"\n");
}

std::wstring escape(const std::wstring& text) {
    std::wstring result;
    for (wchar_t c : text) {
        switch (c) {
        case L'\\':
            result += L"\\\\";
            break;
        case L'\n':
            result += L"\\n";
            break;
        case L'\r':
            result += L"\\r";
            break;
        case L'\t':
            result += L"\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                static const wchar_t hex[] = L"0123456789ABCDEF";
                result += L"\\x";
                result += hex[c >> 4];
                result += hex[c & 0xf];
            } else {
                result += c;
            }
        }
    }
    return result;
}

std::wstring quoted(const std::wstring& text) {
    return L"\"" + escape(text) + L"\"";
}

// ---- Command line

struct Selector {
    std::optional<std::wstring> title;
    std::optional<std::wstring> titlePart;
    std::optional<std::wstring> cls;
    std::optional<DWORD> pid;

    std::wstring describe() const {
        std::wstring parts;
        auto add = [&](const std::wstring& part) {
            parts += (parts.empty() ? L"" : L" and ") + part;
        };
        if (title)
            add(L"title " + quoted(*title));
        if (titlePart)
            add(L"title containing " + quoted(*titlePart));
        if (cls)
            add(L"class " + quoted(*cls));
        if (pid)
            add(L"pid " + std::to_wstring(*pid));
        return parts;
    }
};

struct Options {
    bool help = false;
    std::wstring command;
    Selector selector;
    std::optional<std::wstring> timeout;
    double timeoutSeconds = 0;
    std::optional<std::wstring> button;
    std::optional<size_t> edit;
    std::optional<std::wstring> text;
};

std::wstring timeoutText(const Options& options) {
    return options.timeout.value_or(defaultTimeout);
}

unsigned long parseCount(const std::wstring& option, const std::wstring& value) {
    wchar_t* end = nullptr;
    errno = 0;
    unsigned long number = std::wcstoul(value.c_str(), &end, 10);
    if (value.empty() || !std::iswdigit(value[0]) || *end != L'\0' || errno == ERANGE)
        throw UsageError{option + L" needs a whole number, not " + quoted(value)};
    return number;
}

double parseSeconds(const std::wstring& value) {
    wchar_t* end = nullptr;
    double seconds = std::wcstod(value.c_str(), &end);
    // The upper bound keeps the deadline arithmetic in range.
    if (value.empty() || *end != L'\0' || !(seconds >= 0 && seconds <= 86400))
        throw UsageError{L"--timeout needs a number of seconds from 0 to 86400, not " +
                         quoted(value)};
    return seconds;
}

Options parseArguments(int argc, wchar_t** argv) {
    static const wchar_t* const commands[] = {L"wait", L"list",  L"click",
                                              L"type", L"close", L"gone"};
    Options options;
    if (argc < 2)
        throw UsageError{L"no command given"};
    options.command = argv[1];
    if (options.command == L"--help") {
        options.help = true;
        return options;
    }
    bool known = false;
    for (const wchar_t* command : commands)
        known = known || options.command == command;
    if (!known)
        throw UsageError{L"unknown command " + quoted(options.command)};

    for (int i = 2; i < argc; ++i) {
        std::wstring name = argv[i];
        if (name == L"--help") {
            options.help = true;
            return options;
        }
        if (i + 1 >= argc)
            throw UsageError{name.rfind(L"--", 0) == 0 ? name + L" needs a value"
                                                       : L"unexpected argument " + quoted(name)};
        std::wstring value = argv[++i];
        auto set = [&](auto& field, auto parsed) {
            if (field)
                throw UsageError{name + L" given twice"};
            field = parsed;
        };
        if (name == L"--title")
            set(options.selector.title, value);
        else if (name == L"--title-contains")
            set(options.selector.titlePart, value);
        else if (name == L"--class")
            set(options.selector.cls, value);
        else if (name == L"--pid")
            set(options.selector.pid, static_cast<DWORD>(parseCount(name, value)));
        else if (name == L"--timeout")
            set(options.timeout, value);
        else if (name == L"--button" && options.command == L"click")
            set(options.button, value);
        else if (name == L"--edit" && options.command == L"type")
            set(options.edit, static_cast<size_t>(parseCount(name, value)));
        else if (name == L"--text" && options.command == L"type")
            set(options.text, value);
        else
            throw UsageError{L"unknown option " + quoted(name) + L" for " + options.command};
    }

    options.timeoutSeconds = parseSeconds(timeoutText(options));
    const Selector& selector = options.selector;
    if (!selector.title && !selector.titlePart && !selector.cls)
        throw UsageError{options.command + L" needs --title, --title-contains or --class"};
    if (options.command == L"click" && !options.button)
        throw UsageError{L"click needs --button"};
    if (options.command == L"type" && (!options.edit || !options.text))
        throw UsageError{L"type needs --edit and --text"};
    return options;
}

// ---- Windows

BOOL CALLBACK collectWindow(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

std::wstring className(HWND hwnd) {
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return name;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

struct TopWindow {
    HWND hwnd;
    std::wstring cls;
    std::wstring title;
    DWORD pid;

    std::wstring line() const {
        return L"window: class=" + escape(cls) + L" title=" + escape(title);
    }
};

// Visible top-level windows, topmost first. The titles come from the system's copy, so a hung
// program cannot block the robot here.
std::vector<TopWindow> visibleTopWindows() {
    std::vector<HWND> handles;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&handles));
    std::vector<TopWindow> windows;
    for (HWND hwnd : handles) {
        if (!IsWindowVisible(hwnd))
            continue;
        TopWindow window{hwnd, className(hwnd), {}, 0};
        window.title.resize(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1);
        window.title.resize(static_cast<size_t>(
            GetWindowTextW(hwnd, &window.title[0], static_cast<int>(window.title.size()))));
        GetWindowThreadProcessId(hwnd, &window.pid);
        windows.push_back(window);
    }
    return windows;
}

bool matches(const Selector& selector, const TopWindow& window) {
    return (!selector.title || window.title == *selector.title) &&
           (!selector.titlePart || window.title.find(*selector.titlePart) != std::wstring::npos) &&
           (!selector.cls || equalNoCase(window.cls, *selector.cls)) &&
           (!selector.pid || window.pid == *selector.pid);
}

std::vector<TopWindow> matching(const Selector& selector) {
    std::vector<TopWindow> found;
    for (const TopWindow& window : visibleTopWindows())
        if (matches(selector, window))
            found.push_back(window);
    return found;
}

std::wstring windowNotFound(const Options& options) {
    std::wstring message = L"no visible top-level window with " + options.selector.describe() +
                           L" within " + timeoutText(options) + L" s; visible top-level windows:";
    std::vector<TopWindow> windows = visibleTopWindows();
    for (const TopWindow& window : windows)
        message += L"\n  class=" + escape(window.cls) + L" title=" + escape(window.title) +
                   L" pid=" + std::to_wstring(window.pid);
    if (windows.empty())
        message += L" none";
    return message;
}

// Calls `attempt` until it reports success (an empty answer) or the timeout has passed; then the
// last answer says what was missing.
template <class Attempt> void waitFor(const Options& options, Attempt attempt) {
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(options.timeoutSeconds * 1000);
    for (;;) {
        std::optional<std::wstring> missing;
        try {
            missing = attempt();
        } catch (const Vanished&) {
            missing = L"the window with " + options.selector.describe() +
                      L" kept changing while it was read for " + timeoutText(options) + L" s";
        }
        if (!missing)
            return;
        if (GetTickCount64() >= deadline)
            throw NotFound{*missing};
        Sleep(pollMs);
    }
}

TopWindow waitForWindow(const Options& options) {
    std::vector<TopWindow> found;
    waitFor(options, [&]() -> std::optional<std::wstring> {
        found = matching(options.selector);
        if (found.empty())
            return windowNotFound(options);
        return std::nullopt;
    });
    return found.front();
}

// ---- Controls

LRESULT ask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, answerMs, &result))
        return static_cast<LRESULT>(result);
    if (!IsWindow(hwnd))
        throw Vanished{};
    throw NotFound{L"control of class " + quoted(className(hwnd)) + L" (id " +
                   std::to_wstring(GetDlgCtrlID(hwnd)) + L") does not answer messages"};
}

// The text of a control of another process: GetWindowText would not ask the control itself.
std::wstring controlText(HWND hwnd) {
    auto length = static_cast<size_t>(ask(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<size_t>(
        ask(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]))));
    return text;
}

struct Control {
    HWND hwnd;
    int id;
    std::wstring cls;
    LONG_PTR style;
};

std::vector<Control> controlsOf(HWND top) {
    std::vector<HWND> handles;
    EnumChildWindows(top, collectWindow, reinterpret_cast<LPARAM>(&handles));
    std::vector<Control> controls;
    for (HWND hwnd : handles)
        controls.push_back(
            {hwnd, GetDlgCtrlID(hwnd), className(hwnd), GetWindowLongPtrW(hwnd, GWL_STYLE)});
    return controls;
}

// What a user can operate: visible, and neither it nor a window it sits in is disabled (a
// window behind a modal box is disabled as a whole).
bool usable(HWND control) {
    if (!IsWindowVisible(control))
        return false;
    for (HWND hwnd = control;; hwnd = GetParent(hwnd)) {
        if (!IsWindowEnabled(hwnd))
            return false;
        if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
            return true;
    }
}

// The item texts of a list box or combo box; none for owner-drawn ones that keep no strings.
std::vector<std::wstring> itemsOf(const Control& control) {
    bool listBox = equalNoCase(control.cls, L"ListBox");
    if (!listBox && !equalNoCase(control.cls, L"ComboBox"))
        return {};
    LONG_PTR ownerDrawn = listBox ? (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)
                                  : (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
    LONG_PTR hasStrings = listBox ? LBS_HASSTRINGS : CBS_HASSTRINGS;
    if ((control.style & ownerDrawn) && !(control.style & hasStrings))
        return {};
    UINT getCount = listBox ? LB_GETCOUNT : CB_GETCOUNT;
    UINT getLength = listBox ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    UINT getText = listBox ? LB_GETTEXT : CB_GETLBTEXT;
    std::vector<std::wstring> items;
    LRESULT count = ask(control.hwnd, getCount, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = ask(control.hwnd, getLength, static_cast<WPARAM>(i), 0);
        if (length < 0)
            continue; // the item went away meanwhile
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        LRESULT copied =
            ask(control.hwnd, getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(copied < 0 ? 0 : static_cast<size_t>(copied));
        items.push_back(text);
    }
    return items;
}

std::wstring withoutAmpersands(std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

bool isButton(const Control& control) {
    return equalNoCase(control.cls, L"Button");
}

bool isEdit(const Control& control) {
    return equalNoCase(control.cls, L"Edit");
}

// ---- Commands

void list(const Options& options) {
    std::wstring lines;
    waitFor(options, [&]() -> std::optional<std::wstring> {
        std::vector<TopWindow> windows = matching(options.selector);
        if (windows.empty())
            return windowNotFound(options);
        lines = windows.front().line() + L"\n";
        for (const Control& control : controlsOf(windows.front().hwnd)) {
            lines += L"control: id=" + std::to_wstring(control.id) + L" class=" +
                     escape(control.cls) + L" text=" + escape(controlText(control.hwnd)) +
                     L" visible=" + (IsWindowVisible(control.hwnd) ? L"1" : L"0") + L" enabled=" +
                     (IsWindowEnabled(control.hwnd) ? L"1" : L"0") + L"\n";
            for (const std::wstring& item : itemsOf(control))
                lines += L"item: " + escape(item) + L"\n";
        }
        return std::nullopt;
    });
    write(STD_OUTPUT_HANDLE, lines);
}

void click(const Options& options) {
    const std::wstring wanted = withoutAmpersands(*options.button);
    std::wstring clicked;
    waitFor(options, [&]() -> std::optional<std::wstring> {
        std::vector<TopWindow> windows = matching(options.selector);
        if (windows.empty())
            return windowNotFound(options);
        std::wstring seen;
        for (const TopWindow& window : windows) {
            for (const Control& control : controlsOf(window.hwnd)) {
                if (!isButton(control))
                    continue;
                std::wstring text = controlText(control.hwnd);
                bool canClick = usable(control.hwnd);
                if (canClick && equalNoCase(withoutAmpersands(text), wanted)) {
                    // Posted, not sent: the click may open a modal box, and a sent message
                    // would only return once that box is closed.
                    PostMessageW(control.hwnd, BM_CLICK, 0, 0);
                    clicked = text;
                    return std::nullopt;
                }
                seen += L"\n  " + quoted(text) + (canClick ? L"" : L" (hidden or disabled)");
            }
        }
        return L"no visible, enabled button " + quoted(*options.button) + L" within " +
               timeoutText(options) + L" s in the window with " + options.selector.describe() +
               L"; buttons:" + (seen.empty() ? L" none" : seen);
    });
    printLine(L"clicked: " + escape(clicked));
}

void type(const Options& options) {
    const size_t index = *options.edit;
    const std::wstring& text = *options.text;
    waitFor(options, [&]() -> std::optional<std::wstring> {
        std::vector<TopWindow> windows = matching(options.selector);
        if (windows.empty())
            return windowNotFound(options);
        std::vector<Control> edits;
        for (const Control& control : controlsOf(windows.front().hwnd))
            if (isEdit(control))
                edits.push_back(control);
        std::wstring where =
            L" within " + timeoutText(options) + L" s in " + windows.front().line();
        if (index >= edits.size())
            return L"no edit " + std::to_wstring(index) + where +
                   L"; Edit controls in the window: " + std::to_wstring(edits.size());
        const Control& edit = edits[index];
        if (!usable(edit.hwnd) || (edit.style & ES_READONLY))
            return L"edit " + std::to_wstring(index) + L" is hidden, disabled or read-only" + where;
        ask(edit.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // An edit with a text limit or a program that rewrites the text keeps something else.
        std::wstring now = controlText(edit.hwnd);
        if (now != text)
            throw NotFound{L"edit " + std::to_wstring(index) + L" holds " + quoted(now) +
                           L" after typing " + quoted(text)};
        return std::nullopt;
    });
    printLine(L"typed: " + escape(text));
}

void close(const Options& options) {
    TopWindow window = waitForWindow(options);
    // Posted: the program may ask the user before it closes.
    PostMessageW(window.hwnd, WM_CLOSE, 0, 0);
    printLine(L"closed: " + escape(window.title));
}

void gone(const Options& options) {
    waitFor(options, [&]() -> std::optional<std::wstring> {
        std::vector<TopWindow> windows = matching(options.selector);
        if (windows.empty())
            return std::nullopt;
        return L"a visible top-level window with " + options.selector.describe() +
               L" is still there after " + timeoutText(options) + L" s: " + windows.front().line();
    });
    printLine(L"gone");
}

void run(const Options& options) {
    if (options.command == L"wait")
        printLine(waitForWindow(options).line());
    else if (options.command == L"list")
        list(options);
    else if (options.command == L"click")
        click(options);
    else if (options.command == L"type")
        type(options);
    else if (options.command == L"close")
        close(options);
    else
        gone(options);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        Options options = parseArguments(argc, argv);
        if (options.help)
            write(STD_OUTPUT_HANDLE, usageText);
        else
            run(options);
        return exitDone;
    } catch (const UsageError& error) {
        write(STD_ERROR_HANDLE,
              L"robot: " + error.message + L"\nrobot: \"robot --help\" shows the usage\n");
        return exitUsage;
    } catch (const NotFound& error) {
        write(STD_ERROR_HANDLE, L"robot: " + error.message + L"\n");
        return exitNotFound;
    }
}
