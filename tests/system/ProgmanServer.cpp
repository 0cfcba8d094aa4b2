// A stand-in for Program Manager's DDE interface, for the tests. It speaks the DDE protocol
// itself, with window messages, as Program Manager does: it answers the service and topic
// "PROGMAN", keeps groups and items in memory, answers "Groups" and group requests in Program
// Manager's text layout, and writes every command it executes to the log file named on its
// command line. A group named "Refused" cannot be created, and items cannot be added to a group
// named "Locked". The text is ANSI, as Program Manager's is.
#include <windows.h>

#include <dde.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string logPath;
std::map<std::string, std::vector<std::string>> groups; // group -> item lines
std::string shown;                                      // the group last shown

void Log(const std::string& line) {
    std::ofstream(logPath, std::ios::app | std::ios::binary) << line << "\n";
}

std::string AtomText(ATOM atom) {
    char text[256] = {};
    GlobalGetAtomNameA(atom, text, sizeof text);
    return text;
}

std::string Between(const std::string& s, const std::string& open, const std::string& close) {
    const auto a = s.find(open);
    const auto b = s.rfind(close);
    return a == std::string::npos || b == std::string::npos || b < a + open.size()
               ? std::string()
               : s.substr(a + open.size(), b - a - open.size());
}

std::vector<std::string> Fields(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s)
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

bool Execute(const std::string& command) {
    Log(command);
    if (command.rfind("[CreateGroup(", 0) == 0) {
        const std::string name = Between(command, "(\"", "\")");
        if (name == "Refused")
            return false;
        groups[name];
        return true;
    }
    if (command.rfind("[ShowGroup(", 0) == 0) {
        const std::string name = Between(command, "(", ",8)");
        if (!groups.count(name))
            return false;
        shown = name;
        return true;
    }
    if (command.rfind("[AddItem(", 0) == 0) {
        if (shown == "Locked" || !groups.count(shown))
            return false;
        const std::vector<std::string> f = Fields(Between(command, "(", ")]"));
        if (f.size() != 8)
            return false;
        // Name, command line, directory, icon path, position, icon index, hot key, minimised.
        groups[shown].push_back("\"" + f[1] + "\",\"" + f[0] + "\"," + f[6] + "," + f[2] + ",0,0," +
                                f[3] + "," + f[7] + ",0");
        return true;
    }
    return command.rfind("[ReplaceItem(\"", 0) == 0 && !groups[shown].empty();
}

// The answer to a request: the text, or false when the item is unknown.
bool Request(const std::string& item, std::string& text) {
    if (item == "Groups") {
        for (const auto& entry : groups)
            text += entry.first + "\r\n";
        return true;
    }
    const auto group = groups.find(item);
    if (group == groups.end())
        return false;
    text = "\"" + group->first + "\",C:\\groups\\g.grp," + std::to_string(group->second.size()) +
           ",1\r\n";
    for (const std::string& line : group->second)
        text += line + "\r\n";
    return true;
}

LRESULT CALLBACK WindowProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND client = reinterpret_cast<HWND>(wParam);
    switch (message) {
    case WM_DDE_INITIATE: {
        const ATOM app = LOWORD(lParam), topic = HIWORD(lParam);
        if ((app && _stricmp(AtomText(app).c_str(), "PROGMAN")) ||
            (topic && _stricmp(AtomText(topic).c_str(), "PROGMAN")))
            return 0;
        Log("connected");
        SendMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                     MAKELPARAM(GlobalAddAtomA("PROGMAN"), GlobalAddAtomA("PROGMAN")));
        return 0;
    }
    case WM_DDE_EXECUTE: {
        const auto commands = reinterpret_cast<HGLOBAL>(lParam);
        const char* text = static_cast<const char*>(GlobalLock(commands));
        const bool ok = text && Execute(text);
        GlobalUnlock(commands);
        const UINT_PTR status = ok ? 0x8000 : 0; // the fAck bit of the acknowledgement
        PostMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                     ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, status,
                                    reinterpret_cast<UINT_PTR>(commands)));
        return 0;
    }
    case WM_DDE_REQUEST: {
        const ATOM item = HIWORD(lParam);
        std::string text;
        if (LOWORD(lParam) != CF_TEXT || !Request(AtomText(item), text)) {
            PostMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                         PackDDElParam(WM_DDE_ACK, 0, item));
            return 0;
        }
        HGLOBAL data =
            GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEDATA) + text.size() + 1);
        auto* dde = static_cast<DDEDATA*>(GlobalLock(data));
        ZeroMemory(dde, sizeof(DDEDATA));
        dde->fResponse = 1;
        dde->fRelease = 1;
        dde->cfFormat = CF_TEXT;
        CopyMemory(dde->Value, text.c_str(), text.size() + 1);
        GlobalUnlock(data);
        PostMessageA(client, WM_DDE_DATA, reinterpret_cast<WPARAM>(self),
                     PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(data), item));
        return 0;
    }
    case WM_DDE_TERMINATE:
        PostMessageA(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(self), 0);
        return 0;
    default:
        return DefWindowProcA(self, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    logPath = argv[1];
    groups["Accessories"] = {"\"Note Pad\",\"C:\\windows\\notepad.exe\",C:\\windows,,0,0,0,,0"};
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ProgmanStandIn";
    RegisterClassA(&wc);
    // A hidden top-level window: DDE clients broadcast their initiate message to those.
    if (!CreateWindowA("ProgmanStandIn", "Program Manager stand-in", WS_OVERLAPPED, 0, 0, 0, 0,
                       nullptr, nullptr, wc.hInstance, nullptr))
        return 3;
    Log("ready");
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
