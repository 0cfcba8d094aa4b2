// A client of the Program Manager shell's DDE interface (service and topic "PROGMAN"): creates
// program groups, adds or replaces items in them, and reads the list of groups and the items of
// a group. The conversation opens on first use (EnsureLink) and stays open. Program Manager
// speaks ANSI text: names go out in the system code page and come back from it.
#pragma once

#include "common/exceptions_Brackwen.h"
#include "rtl/Classes.h"

#include <windows.h>

#include <ddeml.h>

namespace bw {

// Program Manager could not be talked to.
class EAIPMError : public EAI {
public:
    EAIPMError();

protected:
    explicit EAIPMError(const std::string& message) : EAI(message) {}
};

class EAIPMCannotOpen : public EAIPMError {
public:
    EAIPMCannotOpen();
};

class EAIPMCannotOpenGroup : public EAIPMError {
public:
    explicit EAIPMCannotOpenGroup(const std::string& group);
    const std::string GroupName;
};

class EAIPMCannotCreateGroup : public EAIPMError {
public:
    explicit EAIPMCannotCreateGroup(const std::string& group);
    const std::string GroupName;
};

class EAIPMCannotAddItem : public EAIPMError {
public:
    EAIPMCannotAddItem(const std::string& group, const std::string& item,
                       const std::string& command);
    const std::string GroupName, ItemName, Command;
};

class EAIPMCannotReplaceItem : public EAIPMError {
public:
    EAIPMCannotReplaceItem(const std::string& group, const std::string& item);
    const std::string GroupName, ItemName;
};

// One DDE client conversation with a service and topic, opened on request.
class TDdeClientConv {
public:
    TDdeClientConv(std::string service, std::string topic);
    ~TDdeClientConv();
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    bool OpenLink();
    void CloseLink();
    // An execute transaction: true when the server accepted the command.
    bool ExecuteMacro(const std::string& command);
    // A request transaction for text: none when the server does not know the item.
    bool RequestData(const std::string& item, std::string& text);

private:
    std::string FService, FTopic;
    DWORD FInstance = 0;
    HCONV FConversation = nullptr;
};

class TProgramManager : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TProgramManager(rtl::TComponent* owner);

    // Opens the conversation once.
    virtual void EnsureLink();

    // The names of all Program Manager groups.
    void GetGroups(rtl::TStrings& groups);
    // Creates (or opens) a group and makes it current.
    void CreateGroup(const std::string& group);
    // Makes a group current and reads its items; an unknown group leaves none current. (By value:
    // callers refresh the current group by passing it.)
    void ReadGroup(std::string group);
    const std::string& CurrentGroup() const { return FCurrentGroup; }

    // The current group's items: 1 to ItemCount.
    int ItemCount() const;
    // Field N (from 1) of item Index, its quotes stripped: 1 the name, 2 the command line.
    std::string ItemField(int index, int n) const;
    std::string ItemName(int index) const { return StripQuotes(ItemField(index, 1)); }
    std::string ItemCommandLine(int index) const { return StripQuotes(ItemField(index, 2)); }
    // The first item named exactly Name; -1 when there is none.
    int IndexOfItem(const std::string& name) const;

    // Adds an item to the current group; without a current group nothing is sent.
    void AddItem(const std::string& commandLine, const std::string& itemName,
                 const std::string& iconPath, int iconIndex, const std::string& defaultDir,
                 const std::string& hotKey);
    // The next item added replaces this one.
    void ReplaceItem(const std::string& itemName);
    // Removes a group with its items, or one item of a group (what an installation that failed
    // had made); a group or item that is not there is no error.
    void DeleteGroup(const std::string& group);
    void DeleteItem(const std::string& group, const std::string& itemName);

    // One leading double quote of a field longer than one character, then one trailing one.
    static std::string StripQuotes(std::string field);

private:
    void ShowCurrentGroup();

    bool FLinked = false;
    TDdeClientConv FConversation{"PROGMAN", "PROGMAN"};
    std::string FCurrentGroup;
    rtl::TStringList FItemLines;
};

} // namespace bw
