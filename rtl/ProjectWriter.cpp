#include "rtl/ProjectWriter.h"

#include <map>

namespace rtl {

namespace {

TValueNode ValueOf(const TPropInfo& p, const TPersistent& instance);

// The properties of Instance that differ from their defaults, sub-objects as Sub.Name lines.
void WriteProperties(const TPersistent& instance, const std::string& prefix,
                     std::vector<TPropertyNode>& out) {
    for (const TPropInfo* p : instance.ClassInfo().AllProperties()) {
        if (p->Kind == TPropKind::Persistent) {
            if (const TPersistent* sub = std::get<TPersistent*>(p->Get(instance)))
                WriteProperties(*sub, prefix + p->Name + ".", out);
            continue;
        }
        if (p->HoldsDefault(instance))
            continue;
        TPropertyNode node;
        node.Name = prefix + p->Name;
        node.Value = ValueOf(*p, instance);
        out.push_back(std::move(node));
    }
}

TValueNode ValueOf(const TPropInfo& p, const TPersistent& instance) {
    const TValue value = p.Get(instance);
    TValueNode v;
    switch (p.Kind) {
    case TPropKind::Integer:
        v.Kind = TValueKind::Integer;
        v.Int = std::get<std::int64_t>(value);
        break;
    case TPropKind::Boolean:
        v.Kind = TValueKind::Boolean;
        v.Bool = std::get<bool>(value);
        break;
    case TPropKind::String:
        v.Kind = TValueKind::String;
        v.Text = std::get<std::string>(value);
        break;
    case TPropKind::Float:
    case TPropKind::DateTime:
        v.Kind = TValueKind::Float;
        v.Float = std::get<double>(value);
        break;
    case TPropKind::Enumeration: {
        v.Kind = TValueKind::Identifier;
        const auto ordinal = static_cast<std::size_t>(std::get<std::int64_t>(value));
        v.Text = ordinal < p.Enum->Names.size() ? p.Enum->Names[ordinal] : std::to_string(ordinal);
        break;
    }
    case TPropKind::Set: {
        v.Kind = TValueKind::Set;
        const auto bits = static_cast<std::uint64_t>(std::get<std::int64_t>(value));
        for (std::size_t i = 0; i < p.Enum->Names.size() && i < 64; ++i)
            if ((bits >> i) & 1u)
                v.Words.push_back({p.Enum->Names[i], {}});
        break;
    }
    case TPropKind::Component:
        v.Kind = TValueKind::Identifier;
        v.Text = static_cast<TComponent*>(std::get<TPersistent*>(value))->Name();
        break;
    case TPropKind::StringList: {
        v.Kind = TValueKind::StringList;
        const auto* list = dynamic_cast<const TStrings*>(std::get<TPersistent*>(value));
        for (int i = 0; i < list->Count(); ++i)
            v.Words.push_back({list->Get(i), {}});
        break;
    }
    case TPropKind::Collection: {
        v.Kind = TValueKind::Collection;
        const auto* collection = dynamic_cast<const TCollection*>(std::get<TPersistent*>(value));
        for (int i = 0; i < collection->Count(); ++i) {
            TItemNode item;
            WriteProperties(*collection->Item(i), "", item.Properties);
            v.Items.push_back(std::move(item));
        }
        break;
    }
    case TPropKind::Binary:
        v.Kind = TValueKind::Binary;
        v.Bytes = std::get<TBytes>(value);
        break;
    case TPropKind::Persistent:
        break; // written as Sub.Name lines by WriteProperties
    }
    return v;
}

TObjectNode ObjectOf(const TComponent& c) {
    TObjectNode node;
    node.Name = c.Name();
    node.ClassName = c.ClassName();
    WriteProperties(c, "", node.Properties);
    return node;
}

} // namespace

TObjectNode WriteProject(const TComponent& root) {
    TObjectNode tree = ObjectOf(root);
    // Each owned component goes into the block of the component that holds it, in creation
    // order; a holder's block is made before its children's, since a holder is created first.
    std::map<const TComponent*, std::vector<const TComponent*>> children;
    for (int i = 0; i < root.ComponentCount(); ++i) {
        const TComponent* c = root.Components(i);
        if (c->Name().empty())
            continue; // internal parts of other components, not part of the project
        const TComponent* holder = c->ParentComponent();
        children[holder && holder != &root ? holder : &root].push_back(c);
    }
    struct TBuilder {
        std::map<const TComponent*, std::vector<const TComponent*>>& Children;
        void Fill(const TComponent* holder, TObjectNode& node) {
            for (const TComponent* c : Children[holder]) {
                node.Children.push_back(ObjectOf(*c));
                Fill(c, node.Children.back());
            }
        }
    } builder{children};
    builder.Fill(&root, tree);
    return tree;
}

} // namespace rtl
