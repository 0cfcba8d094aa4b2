// The component framework: persistent objects with run-time class information, components that
// own and name each other and hear of each other's removal, string lists whose edit operations
// descendants can override, and collections of persistent items.
#pragma once

#include "rtl/TypInfo.h"

#include <memory>
#include <unordered_map>

// Declares a class's run-time class information; the definition goes in the class's .cpp file
// (see rtl/ClassBuilder.h).
#define RTL_DECLARE_CLASS()                                                                        \
    static rtl::TClassInfo& StaticClass();                                                         \
    const rtl::TClassInfo& ClassInfo() const override {                                            \
        return StaticClass();                                                                      \
    }

namespace rtl {

// An object with published properties. Assign copies another object's state; the default copies
// every published property of an object of the same class (sub-objects and collections by their
// own Assign).
class TPersistent {
public:
    virtual ~TPersistent() = default;
    static TClassInfo& StaticClass();
    virtual const TClassInfo& ClassInfo() const { return StaticClass(); }
    const std::string& ClassName() const { return ClassInfo().Name; }
    bool InheritsFrom(const TClassInfo& c) const { return ClassInfo().InheritsFrom(c); }

    virtual void Assign(const TPersistent& source);
};

enum TComponentStateFlags : unsigned {
    csLoading = 1,    // being restored from a project: setters only store
    csDesigning = 2,  // edited by an author, not running an installation
    csDestroying = 4, // on its way out: references to it are being dropped
};

enum class TOperation { opInsert, opRemove };

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A named component with an owner. The owner destroys what it owns. When a component is added to
// or removed from an owner, every component of that owner hears of it through Notification, and so
// does every component that asked to through FreeNotification: that is how references to a
// removed component are dropped.
class TComponent : public TPersistent {
public:
    RTL_DECLARE_CLASS()
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return FName; }
    // A valid identifier, unique (without regard to case) among the owner's components; an empty
    // name is allowed and never clashes.
    virtual void SetName(const std::string& name);

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const {
        return FComponents.at(static_cast<std::size_t>(index));
    }
    TComponent* FindComponent(std::string_view name) const;
    // Moves this component to another owner (or none), with the notifications of both.
    void ChangeOwner(TComponent* newOwner);

    unsigned ComponentState() const { return FState; }
    bool IsLoading() const { return (FState & csLoading) != 0; }
    bool IsDesigning() const { return (FState & csDesigning) != 0; }
    bool IsDestroying() const { return (FState & csDestroying) != 0; }
    void BeginLoading() { FState |= csLoading; }
    // Ends the loading state without the Loaded step (a tool that edits what it read).
    void EndLoading() { FState &= ~unsigned(csLoading); }
    // Sets or clears design mode for this component and everything it owns.
    void SetDesigning(bool designing);
    // Marks this component and everything it owns as being destroyed.
    void Destroying();

    std::int64_t Tag() const { return FTag; }
    void SetTag(std::int64_t tag) { FTag = tag; }

    // Asks that Notification of this component be told when Other is removed, although Other has
    // another owner; the request is mutual.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

    // Told when Component is inserted into or removed from this component's owner, or when a
    // component that this one asked to hear of is destroyed. Overrides drop their references to a
    // removed component and then call this, which passes the news on to the owned components.
    virtual void Notification(TComponent* component, TOperation operation);

    // Runs once after a project has been restored and every reference resolved, in creation
    // order. This one ends the loading state; overrides call it first.
    virtual void Loaded();

    // A nested object block inside this component's block in a project: the child is owned by the
    // project's root and handed here. The root accepts what it owns; other components that cannot
    // hold others refuse.
    virtual void InsertChild(TComponent* child);
    // The component whose block holds this one in a project; none: the root's block.
    virtual TComponent* ParentComponent() const { return nullptr; }

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void Index(TComponent* component);
    void Unindex(TComponent* component);

    std::string FName;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    // The owned components by their names in lower case: a project of many thousand components
    // looks a name up for every one it reads.
    std::unordered_map<std::string, TComponent*> FNameIndex;
    std::uint64_t FComponentChanges = 0; // counts the inserts and removals of FComponents
    std::vector<TComponent*> FFreeNotifies;
    unsigned FState = 0;
    std::int64_t FTag = 0;
};

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// An editable list of strings. Descendants that keep more than the strings (string tables)
// override the edit operations; everything else is built on them.
class TStrings : public TPersistent {
public:
    RTL_DECLARE_CLASS()
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const std::string& s);

    std::string operator[](int index) const { return Get(index); }
    // The first string equal to S without regard to case; -1 when there is none.
    int IndexOf(std::string_view s) const;
    // The lines joined, each followed by CR LF; SetText splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(std::string_view text);
    // "Name=Value" lines.
    std::string Names(int index) const;
    std::string Values(std::string_view name) const;
    void AddStrings(const TStrings& strings);
    std::vector<std::string> ToVector() const;
    bool Equals(const TStrings& other) const;

    void Assign(const TPersistent& source) override;
};

class TStringList : public TStrings {
public:
    RTL_DECLARE_CLASS()
    TStringList() = default;
    TStringList(std::initializer_list<std::string> items) : FItems(items) {}

    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override { FItems.clear(); }

private:
    void CheckIndex(int index, int limit) const;
    std::vector<std::string> FItems;
};

class TCollection;

// One item of a collection; its published properties are its contents.
class TCollectionItem : public TPersistent {
public:
    RTL_DECLARE_CLASS()
    explicit TCollectionItem(TCollection* collection) : FCollection(collection) {}
    TCollection* Collection() const { return FCollection; }
    int Index() const;

private:
    TCollection* FCollection;
};

// An ordered, owned list of items of one class.
class TCollection : public TPersistent {
public:
    RTL_DECLARE_CLASS()
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Item(int index) const;
    int IndexOf(const TCollectionItem* item) const;
    TCollectionItem* Add();
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // The class of the items, for the reader and writer.
    virtual const TClassInfo& ItemClass() const = 0;
    void Assign(const TPersistent& source) override;

protected:
    virtual std::unique_ptr<TCollectionItem> CreateItem() = 0;

private:
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// A collection of items of class T, which is constructed with the collection.
template <class T> class TItemCollection : public TCollection {
public:
    T* Items(int index) const { return static_cast<T*>(Item(index)); }
    T* AddItem() { return static_cast<T*>(Add()); }
    const TClassInfo& ItemClass() const override { return T::StaticClass(); }

protected:
    std::unique_ptr<TCollectionItem> CreateItem() override { return std::make_unique<T>(this); }
};

} // namespace rtl
