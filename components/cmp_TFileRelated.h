// File-related objects have an archive: the file in which their data travel to the target
// machine, named by a path specifier and a relative name, and possibly fetched from the
// internet. File containers are file-related objects that hold install files and further file
// containers; the engine and file groups are file containers.
#pragma once

#include "components/cmp_TInstallContainer.h"

namespace bw {

class TCustomNetInstallLocation; // an internet location of a distribution

BW_DECLARE_IEXCEPTION(IEFileRelated, IException);
BW_DECLARE_IEXCEPTION(IEFileRel_NoNetLocation, IEFileRelated);
BW_DECLARE_IEXCEPTION(IEFileContainer, IException);

class TFileRelated : public TInstallObject {
public:
    RTL_DECLARE_CLASS()
    explicit TFileRelated(rtl::TComponent* owner);

    // Published. Outside loading a new Order re-sorts the object among its container's helpers;
    // without a container it is not taken.
    void SetOrder(int v);
    const std::string& ArchiveFile() const { return FArchiveFile; }
    TCustomPathSpecifier* ArchiveFileType() const { return FArchiveFileType; }
    // The object's data come from the internet.
    bool Net() const { return FNet; }
    TCustomNetInstallLocation* NetLocation() const { return FNetLocation; }

    // Where this object's archive has been downloaded to or found on this machine.
    const std::string& LocalArchivePath() const { return FLocalArchivePath; }
    void SetLocalArchivePath(const std::string& path) { FLocalArchivePath = path; }

    // Operations, in slot order after SetContainer.
    virtual bool HasLocalArchive();
    // Records Path as this object's downloaded archive in the install record ("LocalFile").
    virtual void StoreLocalFile(const std::string& path);
    // Empty instead of V while the archive is the container's or the main archive.
    virtual void SetArchiveFile(const std::string& v);
    virtual void SetArchiveFileType(TCustomPathSpecifier* spec);
    virtual void SetNet(bool v) { FNet = v; }
    // ArchiveFileType's path for this object followed by ArchiveFile, without trailing backslash.
    virtual std::string GetArchivePath();

    // The "LocalFile" record of this object, when it names an existing file.
    bool LookupLocalFile(std::string& path) const;

    void SetContainer(TInstallContainer* c) override;
    void ApplyDesignDefaults() override;
    void Loaded() override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

protected:
    bool FArchiveFileTypeAssigned = false;
    bool FArchiveFileTypeDefaulted = false;

private:
    std::string FLocalArchivePath;
    std::string FArchiveFile;
    TCustomPathSpecifier* FArchiveFileType = nullptr;
    bool FNet = true;
    TCustomNetInstallLocation* FNetLocation = nullptr;
};

class TFileContainer : public TFileRelated {
public:
    RTL_DECLARE_CLASS()
    explicit TFileContainer(rtl::TComponent* owner);

    // Published: what the component selection shows and lets the user change.
    bool AllowChangeDir() const { return FAllowChangeDir; }
    void SetAllowChangeDir(bool v) { FAllowChangeDir = v; }
    bool AllowChoice() const { return FAllowChoice; }
    void SetAllowChoice(bool v) { FAllowChoice = v; }
    rtl::TStrings* Description() const { return FDescription.get(); }
    void SetDescription(const rtl::TStrings& v) { FDescription->Assign(v); }
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& v) { FGroupName = v; }

    int RegisteredType() const override { return rtFileContainer; }

private:
    bool FAllowChangeDir = true;
    bool FAllowChoice = true;
    std::unique_ptr<rtl::TStringList> FDescription = std::make_unique<rtl::TStringList>();
    std::string FGroupName;
};

} // namespace bw
