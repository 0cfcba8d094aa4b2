#include "rtl/ProjectReader.h"

namespace rtl {

namespace {

// An 'inherited' object is read only through the text it inherits (InheritProject).
void RefuseInherited(const TObjectNode& node, const std::string& fileName) {
    if (node.Inherited)
        throw EProjectError(
            fileName, node.Pos,
            Format("inherited %s: this text inherits no other; write 'object'", node.Name));
}

// The class a node names, which the reader can construct.
const TClassInfo& CreatableClass(const TObjectNode& node, const std::string& fileName) {
    RefuseInherited(node, fileName);
    const TClassInfo* info = FindClass(node.ClassName);
    if (!info)
        throw EProjectError(fileName, node.Pos,
                            Format("unknown class %s (object %s)", node.ClassName, node.Name));
    if (!info->Create)
        throw EProjectError(fileName, node.Pos,
                            Format("class %s cannot be created in a project (object %s)",
                                   node.ClassName, node.Name));
    return *info;
}

class TReader {
public:
    TReader(TComponent& root, const TReadOptions& options) : FRoot(root), FOptions(options) {}

    void Read(const TObjectNode& tree) {
        RefuseInherited(tree, FOptions.FileName);
        if (!SameText(tree.ClassName, FRoot.ClassName()))
            Fail(tree.Pos, Format("the root object is a %s; this program holds a %s",
                                  tree.ClassName, FRoot.ClassName()));
        try {
            FRoot.BeginLoading();
            if (FOptions.Designing)
                FRoot.SetDesigning(true);
            Guard(tree.Pos, [&] { FRoot.SetName(tree.Name); });
            FLoaded.push_back(&FRoot);
            ReadBody(FRoot, tree);
            ResolveReferences();
        } catch (...) {
            // Leave the root as it was: what this read created goes again.
            for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
                delete *it;
            throw;
        }
        if (FOptions.CallLoaded)
            for (TComponent* c : FLoaded)
                c->Loaded();
    }

private:
    struct TFixup {
        TPersistent* Instance;
        const TPropInfo* Prop;
        std::string Name;
        TSourcePos Pos;
        std::string Owner; // the object whose property it is, for messages
    };

    [[noreturn]] void Fail(TSourcePos pos, const std::string& text) const {
        throw EProjectError(FOptions.FileName, pos, text);
    }

    // Runs Action; an error of the program's own (a setter refusing a value, a duplicate name)
    // becomes an error at Pos.
    template <class F> void Guard(TSourcePos pos, F action, const std::string& context = {}) {
        try {
            action();
        } catch (const EProjectError&) {
            throw;
        } catch (const Exception& e) {
            Fail(pos, context.empty() ? e.Message() : context + ": " + e.Message());
        }
    }

    void ReadBody(TComponent& component, const TObjectNode& node) {
        for (const TPropertyNode& p : node.Properties)
            ReadProperty(component, node.Name, p);
        for (const TObjectNode& child : node.Children)
            ReadChild(component, child);
    }

    void ReadChild(TComponent& parent, const TObjectNode& node) {
        const TClassInfo& info = CreatableClass(node, FOptions.FileName);
        if (FRoot.FindComponent(node.Name) || SameText(node.Name, FRoot.Name()))
            Fail(node.Pos, Format("duplicate name %s", node.Name));
        TComponent* component = nullptr;
        Guard(
            node.Pos, [&] { component = info.Create(&FRoot); }, Format("creating %s", node.Name));
        FCreated.push_back(component);
        component->BeginLoading();
        if (FOptions.Designing)
            component->SetDesigning(true);
        Guard(node.Pos, [&] {
            component->SetName(node.Name);
            parent.InsertChild(component);
        });
        FLoaded.push_back(component);
        ReadBody(*component, node);
    }

    // Finds the object that holds the last part of a dotted property name.
    TPersistent& ResolveOwner(TPersistent& instance, const std::string& objectName,
                              const TPropertyNode& node, std::string& leaf) {
        TPersistent* target = &instance;
        std::string rest = node.Name;
        for (auto dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
            const std::string head = rest.substr(0, dot);
            const TPropInfo* p = target->ClassInfo().FindProperty(head);
            if (!p)
                Fail(node.Pos, Format("unknown property %s of %s (object %s)", head,
                                      target->ClassName(), objectName));
            if (p->Kind != TPropKind::Persistent)
                Fail(node.Pos, Format("property %s of %s has no sub-properties (object %s)", head,
                                      target->ClassName(), objectName));
            target = std::get<TPersistent*>(p->Get(*target));
            rest = rest.substr(dot + 1);
        }
        leaf = rest;
        return *target;
    }

    void ReadProperty(TPersistent& instance, const std::string& objectName,
                      const TPropertyNode& node) {
        std::string leaf;
        TPersistent& target = ResolveOwner(instance, objectName, node, leaf);
        const TPropInfo* p = target.ClassInfo().FindProperty(leaf);
        if (!p)
            Fail(node.Pos, Format("unknown property %s of %s (object %s)", leaf, target.ClassName(),
                                  objectName));
        const TValueNode& v = node.Value;
        const std::string what =
            Format("property %s of %s (object %s)", p->Name, target.ClassName(), objectName);
        auto wrongKind = [&] {
            Fail(v.Pos, Format("%s expects %s", what, PropKindDescription(p->Kind)));
        };
        auto store = [&](const TValue& value) {
            if (!p->Set)
                Fail(node.Pos, Format("%s is read-only", what));
            Guard(
                node.Pos, [&] { p->Set(target, value); }, what);
        };

        switch (p->Kind) {
        case TPropKind::Integer:
            if (v.Kind != TValueKind::Integer)
                wrongKind();
            if (v.Int < p->Min || v.Int > p->Max)
                Fail(v.Pos, Format("value %d is out of range for %s (%d to %d)", v.Int, what,
                                   p->Min, p->Max));
            store(v.Int);
            break;
        case TPropKind::Boolean:
            if (v.Kind != TValueKind::Boolean)
                wrongKind();
            store(v.Bool);
            break;
        case TPropKind::String:
            if (v.Kind != TValueKind::String)
                wrongKind();
            store(v.Text);
            break;
        case TPropKind::Float:
        case TPropKind::DateTime:
            if (v.Kind == TValueKind::Integer)
                store(static_cast<double>(v.Int));
            else if (v.Kind == TValueKind::Float)
                store(v.Float);
            else
                wrongKind();
            break;
        case TPropKind::Enumeration: {
            if (v.Kind != TValueKind::Identifier)
                wrongKind();
            store(static_cast<std::int64_t>(EnumOrdinal(*p, v.Text, v.Pos, what)));
            break;
        }
        case TPropKind::Set: {
            if (v.Kind != TValueKind::Set)
                wrongKind();
            std::int64_t bits = 0;
            for (const TWordNode& w : v.Words)
                bits |= std::int64_t(1) << EnumOrdinal(*p, w.Text, w.Pos, what);
            store(bits);
            break;
        }
        case TPropKind::Component:
            if (v.Kind != TValueKind::Identifier)
                wrongKind();
            if (!p->Set)
                Fail(node.Pos, Format("%s is read-only", what));
            FFixups.push_back({&target, p, v.Text, v.Pos, objectName});
            break;
        case TPropKind::StringList: {
            if (v.Kind != TValueKind::StringList)
                wrongKind();
            TStringList list;
            for (const TWordNode& w : v.Words)
                list.Add(w.Text);
            if (p->Set)
                store(static_cast<TPersistent*>(&list));
            else
                Guard(
                    node.Pos, [&] { std::get<TPersistent*>(p->Get(target))->Assign(list); }, what);
            break;
        }
        case TPropKind::Collection: {
            if (v.Kind != TValueKind::Collection)
                wrongKind();
            auto* collection = dynamic_cast<TCollection*>(std::get<TPersistent*>(p->Get(target)));
            collection->Clear();
            for (const TItemNode& item : v.Items) {
                TCollectionItem* entry = collection->Add();
                for (const TPropertyNode& ip : item.Properties)
                    ReadProperty(*entry, objectName, ip);
            }
            break;
        }
        case TPropKind::Binary:
            if (v.Kind != TValueKind::Binary)
                wrongKind();
            store(TBytes(v.Bytes));
            break;
        case TPropKind::Persistent:
            Fail(node.Pos, Format("%s has sub-properties: write %s.Name = value", what, p->Name));
        }
    }

    int EnumOrdinal(const TPropInfo& p, const std::string& name, TSourcePos pos,
                    const std::string& what) const {
        const int ordinal = p.Enum->IndexOf(name);
        if (ordinal < 0) {
            std::string names;
            for (const std::string& n : p.Enum->Names)
                names += (names.empty() ? "" : ", ") + n;
            Fail(pos, Format("unknown value %s for %s; one of: %s", name, what, names));
        }
        return ordinal;
    }

    void ResolveReferences() {
        for (const TFixup& f : FFixups) {
            TComponent* target =
                SameText(f.Name, FRoot.Name()) ? &FRoot : FRoot.FindComponent(f.Name);
            const std::string what = Format("property %s of %s (object %s)", f.Prop->Name,
                                            f.Instance->ClassName(), f.Owner);
            if (!target)
                Fail(f.Pos, Format("unresolved reference %s in %s", f.Name, what));
            const TClassInfo& expected = f.Prop->ClassOf();
            if (!target->InheritsFrom(expected))
                Fail(f.Pos, Format("%s refers to %s, a %s; it needs a %s", what, f.Name,
                                   target->ClassName(), expected.Name));
            Guard(
                f.Pos, [&] { f.Prop->Set(*f.Instance, static_cast<TPersistent*>(target)); }, what);
        }
    }

    TComponent& FRoot;
    const TReadOptions& FOptions;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoaded;
    std::vector<TFixup> FFixups;
};

bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || path[0] == '\\' || path[0] == '/' ||
           path[0] == '%';
}

void ResolvePaths(TPersistent& object, const std::string& folder) {
    for (const TPropInfo* p : object.ClassInfo().AllProperties()) {
        const TValue value = p->Get(object);
        if (p->Kind == TPropKind::String && (p->Flags & pfPath)) {
            const std::string& path = std::get<std::string>(value);
            if (!path.empty() && !IsAbsolutePath(path))
                p->Set(object, folder + path);
        } else if (p->Kind == TPropKind::Persistent) {
            ResolvePaths(*std::get<TPersistent*>(value), folder);
        } else if (p->Kind == TPropKind::Collection) {
            auto* collection = dynamic_cast<TCollection*>(std::get<TPersistent*>(value));
            for (int i = 0; i < collection->Count(); ++i)
                ResolvePaths(*collection->Item(i), folder);
        }
    }
}

} // namespace

void ResolvePathProperties(TComponent& root, const std::string& folder) {
    ResolvePaths(root, folder);
    for (int i = 0; i < root.ComponentCount(); ++i)
        ResolvePaths(*root.Components(i), folder);
}

void ReadProject(const TObjectNode& tree, TComponent& root, const TReadOptions& options) {
    TReader(root, options).Read(tree);
}

std::unique_ptr<TComponent> ReadProject(const TObjectNode& tree, const TReadOptions& options) {
    std::unique_ptr<TComponent> root(CreatableClass(tree, options.FileName).Create(nullptr));
    ReadProject(tree, *root, options);
    return root;
}

std::unique_ptr<TComponent> ReadProjectText(std::string_view text, const TReadOptions& options) {
    return ReadProject(ParseProject(text, options.FileName), options);
}

} // namespace rtl
