// The end-to-end test robot: finds the top-level windows of other programs, reads their
// controls, clicks buttons and types into edits from outside, as a user would. Every command
// waits for what it needs until its timeout, so tests never sleep. Output is UTF-8, one fact a
// line; texts are escaped so that a text with a line break stays on its line.
#include <windows.h>

#include <commctrl.h>
#include <zlib.h>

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
  click SELECTOR --control INDEX   click the INDEX-th control of the list command, a visible,
                                   enabled button or check box (for one without a caption)
  type  SELECTOR --edit INDEX --text TEXT
                                   set the text of the INDEX-th Edit control (0-based, in
                                   the z-order of the list command; it must be visible,
                                   enabled and not read-only)
  close SELECTOR                   send WM_CLOSE to the window
  gone  SELECTOR                   wait until no visible top-level window matches
  select SELECTOR --control INDEX --item TEXT
                                   select the item with this text in the INDEX-th control
                                   of the list command (a list box, tree view or list view;
                                   for a list view the text of the item's first column), as
                                   a click on it would, and tell the program (a tree
                                   view takes the keyboard focus too)
  point SELECTOR --control INDEX --at X,Y
                                   click the mouse at X,Y of the client area of the INDEX-th
                                   control of the list command, as a user does: the window
                                   comes to the front, the pointer moves there and the left
                                   button goes down and up
  keys  SELECTOR --keys KEYS       bring the window to the front and press keys: characters
                                   as they stand, {TAB} {ENTER} {ESC} {SPACE} {UP} {DOWN}
                                   {LEFT} {RIGHT}; + before a key holds Shift, % holds Alt
  shot  SELECTOR --file PATH       save the picture of the window (PrintWindow; where that
                                   paints nothing, as under Wine, the window brought to the
                                   front and copied from the screen) as a PNG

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
  item: T                          a list box or combo box item, a tree view node (two spaces
                                   before it for each level below the root), a list view
                                   row (its columns separated by tabs)
  rect: X Y W H                    the control's place in the window's client area
  checked: 0|1|2                   the state of a check box or radio button
  position: N MIN MAX              a progress bar's position and range
  rowstate: IMAGE STATE            a list view row's image and state image (-1: none)
  selected: T                      the selected item of a list box, tree view or list view
  focused                          the control has the keyboard focus
  clicked: T | typed: T | closed: T | gone | selected: T | pressed: K | saved: PATH
  pointed: X,Y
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
    std::optional<size_t> control;
    std::optional<std::wstring> item;
    std::optional<std::wstring> keys;
    std::optional<std::wstring> file;
    std::optional<POINT> at;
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

POINT parsePoint(const std::wstring& value) {
    const size_t comma = value.find(L',');
    if (comma == std::wstring::npos)
        throw UsageError{L"--at needs X,Y, not " + quoted(value)};
    return {static_cast<LONG>(parseCount(L"--at", value.substr(0, comma))),
            static_cast<LONG>(parseCount(L"--at", value.substr(comma + 1)))};
}

Options parseArguments(int argc, wchar_t** argv) {
    static const wchar_t* const commands[] = {L"wait", L"list",   L"click", L"type", L"close",
                                              L"gone", L"select", L"point", L"keys", L"shot"};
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
        else if (name == L"--control" &&
                 (options.command == L"select" || options.command == L"click" ||
                  options.command == L"point"))
            set(options.control, static_cast<size_t>(parseCount(name, value)));
        else if (name == L"--item" && options.command == L"select")
            set(options.item, value);
        else if (name == L"--at" && options.command == L"point")
            set(options.at, parsePoint(value));
        else if (name == L"--keys" && options.command == L"keys")
            set(options.keys, value);
        else if (name == L"--file" && options.command == L"shot")
            set(options.file, value);
        else
            throw UsageError{L"unknown option " + quoted(name) + L" for " + options.command};
    }

    options.timeoutSeconds = parseSeconds(timeoutText(options));
    const Selector& selector = options.selector;
    if (!selector.title && !selector.titlePart && !selector.cls)
        throw UsageError{options.command + L" needs --title, --title-contains or --class"};
    if (options.command == L"click" && !options.button == !options.control)
        throw UsageError{L"click needs --button or --control"};
    if (options.command == L"type" && (!options.edit || !options.text))
        throw UsageError{L"type needs --edit and --text"};
    if (options.command == L"select" && (!options.control || !options.item))
        throw UsageError{L"select needs --control and --item"};
    if (options.command == L"point" && (!options.control || !options.at))
        throw UsageError{L"point needs --control and --at"};
    if (options.command == L"keys" && !options.keys)
        throw UsageError{L"keys needs --keys"};
    if (options.command == L"shot" && !options.file)
        throw UsageError{L"shot needs --file"};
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

// Memory in the process of a control, for the messages of the common controls whose
// structures Windows does not carry from one process to another.
class RemoteBuffer {
public:
    RemoteBuffer(HWND control, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(control, &pid);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            at_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        if (!at_)
            throw NotFound{L"cannot reach the memory of the process of a " +
                           quoted(className(control))};
    }
    ~RemoteBuffer() {
        VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
        CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    char* at(size_t offset = 0) const { return static_cast<char*>(at_) + offset; }
    void put(const void* data, size_t bytes, size_t offset = 0) const {
        WriteProcessMemory(process_, at(offset), data, bytes, nullptr);
    }
    void get(void* data, size_t bytes, size_t offset = 0) const {
        ReadProcessMemory(process_, at(offset), data, bytes, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    void* at_ = nullptr;
    size_t size_;
};

constexpr size_t remoteText = 512; // characters of an item text read from another process

// The text of a tree view item, through a TVITEMW in the tree's process.
std::wstring treeItemText(HWND tree, HTREEITEM item) {
    RemoteBuffer buffer(tree, sizeof(TVITEMW) + remoteText * sizeof(wchar_t));
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    request.pszText = reinterpret_cast<wchar_t*>(buffer.at(sizeof(TVITEMW)));
    request.cchTextMax = remoteText;
    buffer.put(&request, sizeof request);
    ask(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer.at()));
    std::wstring text(remoteText, L'\0');
    buffer.get(&text[0], remoteText * sizeof(wchar_t), sizeof(TVITEMW));
    text.resize(wcsnlen(text.c_str(), remoteText));
    return text;
}

// Every node of a tree view, depth first, with its level.
std::vector<std::pair<HTREEITEM, int>> treeItems(HWND tree) {
    std::vector<std::pair<HTREEITEM, int>> items;
    std::vector<std::pair<HTREEITEM, int>> todo;
    auto next = [tree](HTREEITEM item, WPARAM how) {
        return reinterpret_cast<HTREEITEM>(
            ask(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    };
    for (HTREEITEM root = next(nullptr, TVGN_ROOT); root; root = next(root, TVGN_NEXT))
        todo.push_back({root, 0});
    std::reverse(todo.begin(), todo.end()); // the first root is taken first
    while (!todo.empty()) {
        auto [item, level] = todo.back();
        todo.pop_back();
        items.push_back({item, level});
        std::vector<std::pair<HTREEITEM, int>> children;
        for (HTREEITEM child = next(item, TVGN_CHILD); child; child = next(child, TVGN_NEXT))
            children.push_back({child, level + 1});
        todo.insert(todo.end(), children.rbegin(), children.rend());
    }
    return items;
}

// The text of a list view cell, through an LVITEMW in the list's process.
std::wstring listViewText(HWND list, int row, int column) {
    RemoteBuffer buffer(list, sizeof(LVITEMW) + remoteText * sizeof(wchar_t));
    LVITEMW request{};
    request.iSubItem = column;
    request.pszText = reinterpret_cast<wchar_t*>(buffer.at(sizeof(LVITEMW)));
    request.cchTextMax = remoteText;
    buffer.put(&request, sizeof request);
    ask(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.at()));
    std::wstring text(remoteText, L'\0');
    buffer.get(&text[0], remoteText * sizeof(wchar_t), sizeof(LVITEMW));
    text.resize(wcsnlen(text.c_str(), remoteText));
    return text;
}

struct ListRow {
    std::wstring texts; // the columns, separated by tabs
    int image, state;
    bool selected;
};

std::vector<ListRow> listViewRows(HWND list) {
    const int columns = static_cast<int>(
        ask(reinterpret_cast<HWND>(ask(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
    const int rows = static_cast<int>(ask(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<ListRow> result;
    RemoteBuffer buffer(list, sizeof(LVITEMW));
    for (int r = 0; r < rows; ++r) {
        ListRow row{listViewText(list, r, 0), -1, -1, false};
        for (int c = 1; c < columns; ++c)
            row.texts += L"\t" + listViewText(list, r, c);
        LVITEMW request{};
        request.mask = LVIF_IMAGE | LVIF_STATE;
        request.iItem = r;
        request.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED;
        buffer.put(&request, sizeof request);
        ask(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer.at()));
        buffer.get(&request, sizeof request);
        row.image = request.iImage;
        row.state = static_cast<int>((request.state & LVIS_STATEIMAGEMASK) >> 12) - 1;
        row.selected = (request.state & LVIS_SELECTED) != 0;
        result.push_back(row);
    }
    return result;
}

bool isClass(const Control& control, const wchar_t* name) {
    return equalNoCase(control.cls, name);
}

// The facts of a control beyond its text: where it is and what state it is in.
std::wstring stateOf(const Control& control, HWND top, HWND focus) {
    std::wstring lines;
    RECT r;
    GetWindowRect(control.hwnd, &r);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    lines += L"rect: " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
             std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top) + L"\n";
    const LONG_PTR kind = control.style & BS_TYPEMASK;
    if (isButton(control) &&
        (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
         kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE))
        lines += L"checked: " + std::to_wstring(ask(control.hwnd, BM_GETCHECK, 0, 0)) + L"\n";
    if (isClass(control, PROGRESS_CLASSW))
        lines += L"position: " + std::to_wstring(ask(control.hwnd, PBM_GETPOS, 0, 0)) + L" " +
                 std::to_wstring(ask(control.hwnd, PBM_GETRANGE, TRUE, 0)) + L" " +
                 std::to_wstring(ask(control.hwnd, PBM_GETRANGE, FALSE, 0)) + L"\n";
    if (isClass(control, L"ListBox")) {
        const LRESULT selected = ask(control.hwnd, LB_GETCURSEL, 0, 0);
        const std::vector<std::wstring> items = itemsOf(control);
        if (selected >= 0 && static_cast<size_t>(selected) < items.size())
            lines += L"selected: " + escape(items[static_cast<size_t>(selected)]) + L"\n";
    }
    if (isClass(control, WC_TREEVIEWW)) {
        for (auto [item, level] : treeItems(control.hwnd))
            lines += L"item: " + std::wstring(static_cast<size_t>(level) * 2, L' ') +
                     escape(treeItemText(control.hwnd, item)) + L"\n";
        auto selected =
            reinterpret_cast<HTREEITEM>(ask(control.hwnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (selected)
            lines += L"selected: " + escape(treeItemText(control.hwnd, selected)) + L"\n";
    }
    if (isClass(control, WC_LISTVIEWW)) {
        std::wstring selected;
        for (const ListRow& row : listViewRows(control.hwnd)) {
            lines += L"item: " + escape(row.texts) + L"\nrowstate: " + std::to_wstring(row.image) +
                     L" " + std::to_wstring(row.state) + L"\n";
            if (row.selected && selected.empty())
                selected =
                    L"selected: " + escape(row.texts.substr(0, row.texts.find(L'\t'))) + L"\n";
        }
        lines += selected;
    }
    if (control.hwnd == focus)
        lines += L"focused\n";
    return lines;
}

// The window that has the keyboard focus in the thread of Top.
HWND focusOf(HWND top) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) ? info.hwndFocus
                                                                           : nullptr;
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
            lines += stateOf(control, windows.front().hwnd, focusOf(windows.front().hwnd));
        }
        return std::nullopt;
    });
    write(STD_OUTPUT_HANDLE, lines);
}

void clickControl(const Options& options) {
    const size_t index = *options.control;
    std::wstring clicked;
    waitFor(options, [&]() -> std::optional<std::wstring> {
        std::vector<TopWindow> windows = matching(options.selector);
        if (windows.empty())
            return windowNotFound(options);
        const std::vector<Control> controls = controlsOf(windows.front().hwnd);
        if (index < controls.size() && isButton(controls[index]) && usable(controls[index].hwnd)) {
            // Read before the click: the click may end the program.
            clicked = controlText(controls[index].hwnd);
            PostMessageW(controls[index].hwnd, BM_CLICK, 0, 0);
            return std::nullopt;
        }
        return L"no visible, enabled button at control " + std::to_wstring(index) + L" within " +
               timeoutText(options) + L" s in the window with " + options.selector.describe();
    });
    printLine(L"clicked: " + escape(clicked));
}

void click(const Options& options) {
    if (options.control)
        return clickControl(options);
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

// The visible, enabled control --control (in the order of the list command) of the topmost
// matching window, and that window; else why there is none (yet). Where names the window for the
// caller's own messages.
std::optional<std::wstring> chosenControl(const Options& options, HWND& window, Control& control,
                                          std::wstring& where) {
    std::vector<TopWindow> windows = matching(options.selector);
    if (windows.empty())
        return windowNotFound(options);
    std::vector<Control> controls = controlsOf(windows.front().hwnd);
    where = L" within " + timeoutText(options) + L" s in " + windows.front().line();
    if (*options.control >= controls.size())
        return L"no control " + std::to_wstring(*options.control) + where;
    control = controls[*options.control];
    if (!usable(control.hwnd))
        return L"control " + std::to_wstring(*options.control) + L" is hidden or disabled" + where;
    window = windows.front().hwnd;
    return std::nullopt;
}

void select(const Options& options) {
    const std::wstring& wanted = *options.item;
    waitFor(options, [&]() -> std::optional<std::wstring> {
        HWND window = nullptr;
        Control control{};
        std::wstring where;
        if (std::optional<std::wstring> missing = chosenControl(options, window, control, where))
            return missing;
        if (isClass(control, L"ListBox")) {
            const std::vector<std::wstring> items = itemsOf(control);
            const auto at = std::find(items.begin(), items.end(), wanted);
            if (at == items.end())
                return L"no item " + quoted(wanted) + L" in the list box" + where;
            ask(control.hwnd, LB_SETCURSEL, static_cast<WPARAM>(at - items.begin()), 0);
            // A list box tells its parent of a selection by the user only.
            ask(GetParent(control.hwnd), WM_COMMAND, MAKEWPARAM(control.id, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(control.hwnd));
            return std::nullopt;
        }
        if (isClass(control, WC_TREEVIEWW)) {
            for (auto [item, level] : treeItems(control.hwnd))
                if (treeItemText(control.hwnd, item) == wanted) {
                    ask(control.hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
                    // A click on a node also puts the keyboard focus into the tree.
                    const DWORD thread = GetWindowThreadProcessId(control.hwnd, nullptr);
                    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
                    SetFocus(control.hwnd);
                    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
                    return std::nullopt;
                }
            return L"no node " + quoted(wanted) + L" in the tree view" + where;
        }
        if (isClass(control, WC_LISTVIEWW)) {
            const int rows = static_cast<int>(ask(control.hwnd, LVM_GETITEMCOUNT, 0, 0));
            for (int r = 0; r < rows; ++r)
                if (listViewText(control.hwnd, r, 0) == wanted) {
                    RemoteBuffer buffer(control.hwnd, sizeof(LVITEMW));
                    LVITEMW request{};
                    request.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                    request.state = LVIS_SELECTED | LVIS_FOCUSED;
                    buffer.put(&request, sizeof request);
                    ask(control.hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(r),
                        reinterpret_cast<LPARAM>(buffer.at()));
                    return std::nullopt;
                }
            return L"no row " + quoted(wanted) + L" in the list view" + where;
        }
        throw UsageError{L"control " + std::to_wstring(*options.control) + L" is a " +
                         quoted(control.cls) + L", not a list box, tree view or list view"};
    });
    printLine(L"selected: " + escape(wanted));
}

// One key of a --keys text: a virtual key and whether Shift and Alt are held.
struct Key {
    WORD vk;
    wchar_t character; // typed as a character when vk is 0
    bool shift, alt;
};

std::vector<Key> parseKeys(const std::wstring& text) {
    static const std::pair<const wchar_t*, WORD> named[] = {
        {L"TAB", VK_TAB}, {L"ENTER", VK_RETURN}, {L"ESC", VK_ESCAPE}, {L"SPACE", VK_SPACE},
        {L"UP", VK_UP},   {L"DOWN", VK_DOWN},    {L"LEFT", VK_LEFT},  {L"RIGHT", VK_RIGHT}};
    std::vector<Key> keys;
    bool shift = false, alt = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'+') {
            shift = true;
            continue;
        }
        if (text[i] == L'%') {
            alt = true;
            continue;
        }
        Key key{0, text[i], shift, alt};
        if (text[i] == L'{') {
            const size_t end = text.find(L'}', i);
            if (end == std::wstring::npos)
                throw UsageError{L"--keys: '{' without '}' in " + quoted(text)};
            const std::wstring name = text.substr(i + 1, end - i - 1);
            for (const auto& [n, vk] : named)
                if (equalNoCase(name, n))
                    key.vk = vk;
            if (!key.vk)
                throw UsageError{L"--keys: unknown key {" + name + L"}"};
            i = end;
        } else if (alt) {
            // Alt with a letter is the letter's key: that is how accelerators are pressed.
            key.vk = static_cast<WORD>(VkKeyScanW(text[i]) & 0xFF);
        }
        keys.push_back(key);
        shift = alt = false;
    }
    return keys;
}

void pressKeys(const Options& options) {
    const std::vector<Key> keys = parseKeys(*options.keys);
    TopWindow window = waitForWindow(options);
    SetForegroundWindow(window.hwnd);
    auto send = [](WORD vk, wchar_t character, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = vk ? static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) : character;
        input.ki.dwFlags = (vk ? 0 : KEYEVENTF_UNICODE) | (up ? KEYEVENTF_KEYUP : 0);
        SendInput(1, &input, sizeof input);
    };
    for (const Key& key : keys) {
        if (key.alt)
            send(VK_MENU, 0, false);
        if (key.shift)
            send(VK_SHIFT, 0, false);
        send(key.vk, key.character, false);
        send(key.vk, key.character, true);
        if (key.shift)
            send(VK_SHIFT, 0, true);
        if (key.alt)
            send(VK_MENU, 0, true);
        Sleep(pollMs); // the program takes each key before the next
    }
    printLine(L"pressed: " + escape(*options.keys));
}

// ---- Pictures

void appendChunk(std::string& png, const char* type, const std::string& data) {
    auto put32 = [&png](uLong v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>((v >> shift) & 0xFF);
    };
    put32(static_cast<uLong>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

// Saves the picture of a window as an RGB PNG: what the window paints into a bitmap of ours
// (PrintWindow), or else what the screen shows of it.
void shot(const Options& options) {
    TopWindow window = waitForWindow(options);
    RECT r;
    GetWindowRect(window.hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Wine's PrintWindow cannot paint into a bitmap of another process and leaves it black:
    // then the window, brought to the front, is copied from the screen.
    const bool printed = PrintWindow(window.hwnd, memory, 0) != 0;
    const auto* first = static_cast<const DWORD*>(bits);
    if (!printed || std::all_of(first, first + static_cast<size_t>(w) * h,
                                [](DWORD pixel) { return (pixel & 0xFFFFFF) == 0; })) {
        SetForegroundWindow(window.hwnd);
        RedrawWindow(window.hwnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Sleep(200); // the program repaints
        BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        // A window that went away meanwhile left what was behind it on the screen.
        if (!IsWindowVisible(window.hwnd))
            throw NotFound{L"the window with " + options.selector.describe() +
                           L" went away before its picture was taken"};
    }
    std::string raw;
    raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * 3 + 1));
    const auto* pixels = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < h; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            raw += static_cast<char>(p[2]);
            raw += static_cast<char>(p[1]);
            raw += static_cast<char>(p[0]);
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    std::string header;
    for (uLong v : {static_cast<uLong>(w), static_cast<uLong>(h)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((v >> shift) & 0xFF);
    header +=
        std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");

    HANDLE file = CreateFileW(options.file->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
        written == png.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
        throw NotFound{L"cannot write " + quoted(*options.file)};
    printLine(L"saved: " + escape(*options.file));
}

// A click of the mouse inside a control, through the system's input as a user's hand makes it.
void point(const Options& options) {
    HWND window = nullptr;
    Control target{};
    std::wstring where;
    waitFor(options, [&] { return chosenControl(options, window, target, where); });
    SetForegroundWindow(window);
    POINT at = *options.at;
    ClientToScreen(target.hwnd, &at);
    SetCursorPos(at.x, at.y);
    for (DWORD flag : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flag;
        SendInput(1, &input, sizeof input);
        Sleep(pollMs); // the program takes the press before the release
    }
    printLine(L"pointed: " + std::to_wstring(options.at->x) + L"," +
              std::to_wstring(options.at->y));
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
    else if (options.command == L"select")
        select(options);
    else if (options.command == L"point")
        point(options);
    else if (options.command == L"keys")
        pressKeys(options);
    else if (options.command == L"shot")
        shot(options);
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
