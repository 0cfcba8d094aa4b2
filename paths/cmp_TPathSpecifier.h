// Path specifiers: small components that name a base directory known only on the target machine
// or at run time. A directory of the project is a specifier plus a relative string; whoever needs
// it calls GetPath(itself) on the specifier and appends its string. The fourteen standard
// specifiers are made on a form by EnsureStandardSpecifiers; every specifier registers itself in
// the program's specifier list, and the standard ones in the standard list too.
#pragma once

#include "common/exceptions_Brackwen.h"
#include "rtl/ClassBuilder.h"

#include <functional>
#include <vector>

namespace bw {

class TInstallContainer;

BW_DECLARE_IEXCEPTION(IEPathSpecifier, IException);
BW_DECLARE_IEXCEPTION(IEPathSpecifierList, IException);

using TGetPathEvent = std::function<void(rtl::TComponent* component, std::string& path)>;

class TCustomPathSpecifier : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TCustomPathSpecifier(rtl::TComponent* owner);
    ~TCustomPathSpecifier() override;

    // The component name a standard specifier gets when it is made automatically.
    const std::string& StandardName() const { return FStandardName; }

    // Operations, in slot order.
    // Fails with IEPathSpecifier when this specifier cannot serve Component.
    virtual void Validate(rtl::TComponent* component);
    // What the specifier names, for the author.
    virtual std::string GetDescription() const;
    virtual std::string GetDescriptionFor(rtl::TComponent* component);
    // The base directory for Component, without a trailing backslash.
    virtual std::string GetPath(rtl::TComponent* component);

protected:
    TGetPathEvent FOnGetPath;
    std::string FStandardName;
};

// A specifier of the author's own: its path comes from OnGetPath.
class TPathSpecifier : public TCustomPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TPathSpecifier(rtl::TComponent* owner);

    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& v) { FDescription = v; }
    void SetOnGetPath(TGetPathEvent handler) { FOnGetPath = std::move(handler); }

    std::string GetDescription() const override { return FDescription; }

private:
    std::string FDescription = "My cool new path specifier";
};

// One of the toolkit's specifiers, with its standard name and description.
class TStandardPathSpecifier : public TCustomPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    TStandardPathSpecifier(rtl::TComponent* owner, const char* standardName,
                           const char* description);
    ~TStandardPathSpecifier() override;

    std::string GetDescription() const override { return FDescription; }

private:
    const char* FDescription;
};

// The first ";"-field of the "DLLPath" of the database engine, or its usual folder.
class TpsBDEDLL : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsBDEDLL(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsCommonFiles : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsCommonFiles(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

// The archive of the component's container; the component must be an install object whose
// container is file-related.
class TpsContainerArchiveFile : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsContainerArchiveFile(rtl::TComponent* owner);
    void Validate(rtl::TComponent* component) override;
    std::string GetPath(rtl::TComponent* component) override;
};

// The destination directory of the component's container.
class TpsContainerDestDir : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsContainerDestDir(rtl::TComponent* owner);
    void Validate(rtl::TComponent* component) override;
    // Names the container's group; never fails.
    std::string GetDescriptionFor(rtl::TComponent* component) override;
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsDesktopMenu : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsDesktopMenu(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

// The directory the installation was started from.
class TpsInstallSource : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsInstallSource(rtl::TComponent* owner);
    void Validate(rtl::TComponent* component) override;
    std::string GetPath(rtl::TComponent* component) override;
};

// The engine's destination directory; not for the engine itself.
class TpsMainInstall : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsMainInstall(rtl::TComponent* owner);
    void Validate(rtl::TComponent* component) override;
    std::string GetPath(rtl::TComponent* component) override;
};

// The archive of the distribution: the self-extracting program named by -e, or "files.1", in the
// install source directory.
class TpsMainArchiveFile : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsMainArchiveFile(rtl::TComponent* owner);
    void Validate(rtl::TComponent* component) override;
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsProgramFiles : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsProgramFiles(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsProgramMenu : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsProgramMenu(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsStartMenu : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsStartMenu(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsStartupMenu : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsStartupMenu(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsSystem : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsSystem(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

class TpsWindow : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsWindow(rtl::TComponent* owner);
    std::string GetPath(rtl::TComponent* component) override;
};

// What psObjectLink serves: a shortcut, whose target is an install object of the project.
class TObjectLinkClient {
public:
    virtual TInstallContainer* LinkedObject() const = 0;

protected:
    ~TObjectLinkClient() = default;
};

// The installed path of a shortcut's ObjectLink: an install file's destination path, or another
// object's destination directory. Only for shortcuts that have an ObjectLink.
class TpsObjectLink : public TStandardPathSpecifier {
public:
    RTL_DECLARE_CLASS()
    explicit TpsObjectLink(rtl::TComponent* owner);
    void Validate(rtl::TComponent* component) override;
    std::string GetPath(rtl::TComponent* component) override;
};

// Specifiers in the order they were made (references only).
class TPathSpecifierList {
public:
    void Add(TCustomPathSpecifier* specifier);
    void Remove(TCustomPathSpecifier* specifier);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCustomPathSpecifier* Items(int index) const {
        return FItems.at(static_cast<std::size_t>(index));
    }
    // The first member of Type or a descendant; IEPathSpecifier when there is none.
    TCustomPathSpecifier* FindByClass(const rtl::TClassInfo& type) const;
    template <class T> T* Find() const { return static_cast<T*>(FindByClass(T::StaticClass())); }

private:
    std::vector<TCustomPathSpecifier*> FItems;
};

class TStandardPathSpecList : public TPathSpecifierList {};

// Makes one of each standard specifier that the program does not have yet, owned by Owner and
// named by its standard name. Nothing for no owner.
void EnsureStandardSpecifiers(rtl::TComponent* owner);
// The same for the one standard class Type.
void EnsureStandardSpecifier(rtl::TComponent* owner, const rtl::TClassInfo& type);

// Text with "%p" (either case) replaced by Path, "%%" by "%", and any other "%"-pair by its second
// character; a "%" at the end is dropped.
std::string SubstitutePath(std::string_view text, const std::string& path);

// Registers the specifier classes for the project format.
void RegisterPathSpecifierClasses();

} // namespace bw
