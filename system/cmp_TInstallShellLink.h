// Shortcuts and the main program folder. A shortcut is a shell link (".LNK" file) made through
// the shell's IShellLink, an item in a Program Manager group on systems without the Start menu's
// shell, or an internet shortcut (".URL" file) that points at a web or FTP address. The main link
// group is the program's folder under the Start menu's Programs folder; the main links live in
// it. A shortcut usually points at an install file or file group of the project (ObjectLink), so
// that its target follows that object's destination through the psObjectLink specifier.
#pragma once

#include "components/cmp_TInstallContainer.h"

namespace bw {

// How a shortcut is made: by the Windows version, as a shell link, or as a Program Manager item.
enum class TMethodType { mtAutoDetect, mtShellLinkInterface, mtProgramManager };
const rtl::TEnumInfo& EnumInfo(TMethodType);

BW_DECLARE_IEXCEPTION(IEShellLinkGroup, IException);
BW_DECLARE_IEXCEPTION(IEInstallShellLink, IException);

// A folder of shortcuts. It goes with its container when that is removed from the project.
class TCustomShellLinkGroup : public TInstallObject {
public:
    RTL_DECLARE_CLASS()
    explicit TCustomShellLinkGroup(rtl::TComponent* owner);

    int RegisteredType() const override { return rtShellLinkGroup; }
    // Creates the folder with its missing parents, then installs the shortcuts in it.
    void Install() override;
    void ForgetComponent(TInstallContainer* component) override;
};

// The program's folder under the Programs folder of the Start menu; at most one per program.
// DestDir defaults to "\" and the engine's product name.
class TMainLinkGroup : public TCustomShellLinkGroup {
public:
    RTL_DECLARE_CLASS()
    // Fails with IEShellLinkGroup when the program has a main link group already.
    explicit TMainLinkGroup(rtl::TComponent* owner);
    ~TMainLinkGroup() override;

    // The folder keeps its name when the group moves to another container.
    void SetContainer(TInstallContainer* c) override;
    // Always the standard psProgramMenu specifier, whatever is asked.
    void SetDestDirType(TCustomPathSpecifier* specifier) override;
    void Loaded() override;
};

class TCustomInstallShellLink : public TInstallObject, public TObjectLinkClient {
public:
    RTL_DECLARE_CLASS()
    // Joins the program's list of shortcuts; on a form, makes sure the form holds psObjectLink.
    explicit TCustomInstallShellLink(rtl::TComponent* owner);
    ~TCustomInstallShellLink() override;

    // Published, in this order (after DestDir and Include).
    // Low byte the virtual key, high byte the modifier flags; 0 none.
    std::uint16_t HotKey() const { return FHotKey; }
    void SetHotKey(std::uint16_t v) { FHotKey = v; }
    // The shortcut's file name with its extension: ".LNK", or ".URL" for an internet shortcut.
    const std::string& LinkName() const { return FLinkName; }
    TMethodType Method() const { return FMethod; }
    void SetMethod(TMethodType v) { FMethod = v; }
    // The install object whose path is the target.
    TInstallContainer* ObjectLink() const { return FObjectLink; }
    // The target path or address when there is no ObjectLink, relative to ObjectLocationType.
    const std::string& ObjectLocation() const { return FObjectLocation; }
    TCustomPathSpecifier* ObjectLocationType() const { return FObjectLocationType; }
    // The target's arguments; %-meta-variables are expanded when the link is made.
    const std::string& Parameters() const { return FParameters; }
    void SetParameters(const std::string& v) { FParameters = v; }

    // Outside loading, the setters keep the name, the target and its base consistent.
    // A name without ".URL" or ".LNK" gets the previous name's extension, or ".LNK"; ".URL"
    // drops the ObjectLink.
    void SetLinkName(const std::string& v);
    // The target becomes the object's path (psObjectLink) and the name follows the object's.
    void SetObjectLink(TInstallContainer* v);
    // A blank name is derived from the location: an address gives a ".URL" name.
    void SetObjectLocation(const std::string& v);
    // The specifier must serve this link; psObjectLink empties ObjectLocation.
    void SetObjectLocationType(TCustomPathSpecifier* v);

    // ObjectLocationType's path followed by ObjectLocation, or ObjectLocation alone.
    std::string TargetPath();
    // The destination directory, "\", LinkName.
    std::string LinkFilePath();

    TInstallContainer* LinkedObject() const override { return FObjectLink; }
    int RegisteredType() const override { return rtShellLink; }
    // Makes the shortcut of the kind its name and Method choose, then installs its own objects. A
    // link to an object that was not installed in this run skips itself.
    void Install() override;
    // Enters the shortcut's file in the "Files" list.
    void WriteUninstallLog(const std::string& key) override;
    void ForgetComponent(TInstallContainer* component) override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
    void Loaded() override;

protected:
    // The ".LNK" file through IShellLink and IPersistFile.
    virtual void InstallShellLink();
    // An item in the Program Manager group named like the link's folder under the Programs menu.
    virtual void InstallProgramManagerItem();
    // The ".URL" file: section "InternetShortcut", key "URL".
    virtual void InstallInternetShortcut();

private:
    // The link's folder and the journal entries that take back the folder and the file.
    void PrepareLinkFile();
    // The failure of one of the steps that make the shortcut, for the user.
    [[noreturn]] void Failed(const std::string& reason);
    [[noreturn]] void ComFailed(long result);

    std::uint16_t FHotKey = 0;
    std::string FLinkName;
    TMethodType FMethod = TMethodType::mtAutoDetect;
    TInstallContainer* FObjectLink = nullptr;
    std::string FObjectLocation;
    TCustomPathSpecifier* FObjectLocationType = nullptr;
    std::string FParameters;
};

// A shortcut in the main link group. It can only be created once the group exists, and its
// Container is always that group.
class TInstallMainLink : public TCustomInstallShellLink {
public:
    RTL_DECLARE_CLASS()
    explicit TInstallMainLink(rtl::TComponent* owner);
    ~TInstallMainLink() override;

    // Only the main link group (or none, when the link is taken out of it).
    void SetContainer(TInstallContainer* c) override;
};

} // namespace bw
