#include "system/cmp_TProgramManager.h"

#include "common/routines_API.h"
#include "rtl/ClassBuilder.h"

namespace bw {

using namespace rtl;

// ---- Errors

EAIPMError::EAIPMError()
    : EAI(TranslateMessage(
          "The TProgramManager object was unable to communicate with Program Manager")) {}

EAIPMCannotOpen::EAIPMCannotOpen()
    : EAIPMError(TranslateMessage(
          "The TProgramManager object was unable to establish a link with Program Manager")) {}

EAIPMCannotOpenGroup::EAIPMCannotOpenGroup(const std::string& group)
    : EAIPMError(Format(
          TranslateMessage("The TProgramManager object was unable to open the following group: %s"),
          group)),
      GroupName(group) {}

EAIPMCannotCreateGroup::EAIPMCannotCreateGroup(const std::string& group)
    : EAIPMError(
          Format(TranslateMessage(
                     "The TProgramManager object was unable to create the following group: %s"),
                 group)),
      GroupName(group) {}

// The item name goes in as an argument, not into the format string, so that a name holding a
// percent sign cannot disturb the formatting.
EAIPMCannotAddItem::EAIPMCannotAddItem(const std::string& group, const std::string& item,
                                       const std::string& command)
    : EAIPMError(Format(
          TranslateMessage("The TProgramManager object was unable to add the following program "
                           "item: %s to the following group: %s. The arguments passed to  "
                           "Program Manager were: %s"),
          item, group, command)),
      GroupName(group), ItemName(item), Command(command) {}

EAIPMCannotReplaceItem::EAIPMCannotReplaceItem(const std::string& group, const std::string& item)
    : EAIPMError(Format(
          TranslateMessage("The TProgramManager object was unable to replace the following program "
                           "item: %s to the following group: %s"),
          item, group)),
      GroupName(group), ItemName(item) {}

// ---- The DDE conversation

namespace {

// Program Manager's text is in the system's ANSI code page.
std::string ToAnsi(const std::string& utf8) {
    const std::wstring wide = Widen(utf8);
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string FromAnsi(const std::string& ansi) {
    if (ansi.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return Narrow(wide);
}

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

constexpr DWORD kTimeout = 10000; // milliseconds a transaction may take

} // namespace

TDdeClientConv::TDdeClientConv(std::string service, std::string topic)
    : FService(std::move(service)), FTopic(std::move(topic)) {}

TDdeClientConv::~TDdeClientConv() {
    CloseLink();
}

bool TDdeClientConv::OpenLink() {
    if (FConversation)
        return true;
    if (!FInstance &&
        DdeInitializeA(&FInstance, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        FInstance = 0;
        return false;
    }
    HSZ service = DdeCreateStringHandleA(FInstance, FService.c_str(), CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(FInstance, FTopic.c_str(), CP_WINANSI);
    FConversation = DdeConnect(FInstance, service, topic, nullptr);
    DdeFreeStringHandle(FInstance, service);
    DdeFreeStringHandle(FInstance, topic);
    return FConversation != nullptr;
}

void TDdeClientConv::CloseLink() {
    if (FConversation)
        DdeDisconnect(FConversation);
    FConversation = nullptr;
    if (FInstance)
        DdeUninitialize(FInstance);
    FInstance = 0;
}

bool TDdeClientConv::ExecuteMacro(const std::string& command) {
    if (!FConversation)
        return false;
    const std::string ansi = ToAnsi(command);
    DWORD result = 0;
    HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(ansi.c_str())),
                                         static_cast<DWORD>(ansi.size() + 1), FConversation,
                                         nullptr, CF_TEXT, XTYP_EXECUTE, kTimeout, &result);
    // The server's answer is in the status flags: a refused command is no failed transaction
    // everywhere, but it never carries the acknowledgement.
    return done != nullptr && (LOWORD(result) & DDE_FACK) != 0;
}

bool TDdeClientConv::RequestData(const std::string& item, std::string& text) {
    if (!FConversation)
        return false;
    HSZ name = DdeCreateStringHandleA(FInstance, ToAnsi(item).c_str(), CP_WINANSI);
    DWORD result = 0;
    HDDEDATA data = DdeClientTransaction(nullptr, 0, FConversation, name, CF_TEXT, XTYP_REQUEST,
                                         kTimeout, &result);
    DdeFreeStringHandle(FInstance, name);
    if (!data)
        return false;
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::string ansi(size, '\0');
    DdeGetData(data, reinterpret_cast<LPBYTE>(ansi.data()), size, 0);
    DdeFreeDataHandle(data);
    ansi.resize(ansi.find('\0') == std::string::npos ? ansi.size() : ansi.find('\0'));
    text = FromAnsi(ansi);
    return true;
}

// ---- TProgramManager

TClassInfo& TProgramManager::StaticClass() {
    static TClassInfo info =
        DefineClass<TProgramManager>("TProgramManager", TComponent::StaticClass(), [](auto&) {});
    return info;
}

TProgramManager::TProgramManager(TComponent* owner) : TComponent(owner) {}

void TProgramManager::EnsureLink() {
    if (FLinked)
        return;
    FLinked = FConversation.OpenLink();
    if (!FLinked)
        throw EAIPMCannotOpen();
}

void TProgramManager::GetGroups(TStrings& groups) {
    EnsureLink();
    std::string text;
    groups.Clear();
    if (FConversation.RequestData("Groups", text))
        groups.SetText(text);
}

void TProgramManager::ReadGroup(std::string group) {
    EnsureLink();
    FCurrentGroup.clear();
    FItemLines.Clear();
    std::string text;
    if (!FConversation.RequestData(group, text))
        return;
    FItemLines.SetText(text);
    FCurrentGroup = group;
}

void TProgramManager::CreateGroup(const std::string& group) {
    EnsureLink();
    if (group.empty())
        return;
    if (!FConversation.ExecuteMacro("[CreateGroup(\"" + group + "\")]"))
        throw EAIPMCannotCreateGroup(group);
    ReadGroup(group);
}

void TProgramManager::ShowCurrentGroup() {
    if (!FConversation.ExecuteMacro("[ShowGroup(" + FCurrentGroup + ",8)]"))
        throw EAIPMCannotOpenGroup(FCurrentGroup);
}

void TProgramManager::AddItem(const std::string& commandLine, const std::string& itemName,
                              const std::string& iconPath, int iconIndex,
                              const std::string& defaultDir, const std::string& hotKey) {
    EnsureLink();
    if (FCurrentGroup.empty())
        return;
    ShowCurrentGroup();
    const std::string command = "[AddItem(" + commandLine + "," + itemName + "," + iconPath + "," +
                                std::to_string(iconIndex) + ",,," + defaultDir + "," + hotKey +
                                ")]";
    if (!FConversation.ExecuteMacro(command))
        throw EAIPMCannotAddItem(FCurrentGroup, itemName, command);
    ReadGroup(FCurrentGroup);
}

void TProgramManager::ReplaceItem(const std::string& itemName) {
    EnsureLink();
    if (FCurrentGroup.empty())
        return;
    ShowCurrentGroup();
    if (!FConversation.ExecuteMacro("[ReplaceItem(\"" + itemName + "\")]"))
        throw EAIPMCannotReplaceItem(FCurrentGroup, itemName);
    ReadGroup(FCurrentGroup);
}

void TProgramManager::DeleteGroup(const std::string& group) {
    EnsureLink();
    FConversation.ExecuteMacro("[DeleteGroup(\"" + group + "\")]");
    if (SameText(group, FCurrentGroup)) {
        FCurrentGroup.clear();
        FItemLines.Clear();
    }
}

void TProgramManager::DeleteItem(const std::string& group, const std::string& itemName) {
    EnsureLink();
    ReadGroup(group);
    if (FCurrentGroup.empty() || IndexOfItem(itemName) < 1)
        return;
    ShowCurrentGroup();
    FConversation.ExecuteMacro("[DeleteItem(\"" + itemName + "\")]");
    ReadGroup(FCurrentGroup);
}

int TProgramManager::ItemCount() const {
    return FItemLines.Count() < 2 ? 0 : FItemLines.Count() - 1;
}

std::string TProgramManager::ItemField(int index, int n) const {
    if (index < 1 || index > FItemLines.Count() - 1 || n < 1)
        return {};
    // Every comma separates, even one inside quotes.
    const std::string line = FItemLines.Get(index);
    std::size_t start = 0;
    for (int field = 1; field < n; ++field) {
        start = line.find(',', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const std::size_t end = line.find(',', start);
    return StripQuotes(
        line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

int TProgramManager::IndexOfItem(const std::string& name) const {
    for (int i = 1; i <= ItemCount(); ++i)
        if (ItemField(i, 1) == name)
            return i;
    return -1;
}

std::string TProgramManager::StripQuotes(std::string field) {
    if (field.size() > 1 && field.front() == '"')
        field.erase(0, 1);
    if (!field.empty() && field.back() == '"')
        field.pop_back();
    return field;
}

} // namespace bw
