#include "rtl/TypInfo.h"

#include "rtl/Classes.h"

#include <algorithm>
#include <map>

namespace rtl {

const char* PropKindDescription(TPropKind kind) {
    switch (kind) {
    case TPropKind::Integer:
        return "an integer";
    case TPropKind::Boolean:
        return "True or False";
    case TPropKind::String:
        return "a string";
    case TPropKind::Float:
        return "a number";
    case TPropKind::DateTime:
        return "a date and time (a number of days)";
    case TPropKind::Enumeration:
        return "an enumeration value";
    case TPropKind::Set:
        return "a set in brackets";
    case TPropKind::Component:
        return "a component name";
    case TPropKind::Persistent:
        return "sub-properties";
    case TPropKind::StringList:
        return "a list of strings in parentheses";
    case TPropKind::Collection:
        return "a collection in angle brackets";
    case TPropKind::Binary:
        return "binary data in braces";
    }
    return "a value";
}

int TEnumInfo::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (SameText(Names[i], name))
            return static_cast<int>(i);
    return -1;
}

bool TPropInfo::HoldsDefault(const TPersistent& instance) const {
    switch (Kind) {
    case TPropKind::Persistent:
        return false;
    case TPropKind::StringList: {
        const auto* list = dynamic_cast<const TStrings*>(std::get<TPersistent*>(Get(instance)));
        return list == nullptr || list->Count() == 0;
    }
    case TPropKind::Collection: {
        const auto* c = dynamic_cast<const TCollection*>(std::get<TPersistent*>(Get(instance)));
        return c == nullptr || c->Count() == 0;
    }
    case TPropKind::Component:
        return std::get<TPersistent*>(Get(instance)) == nullptr;
    case TPropKind::Binary:
        return std::get<TBytes>(Get(instance)).empty();
    default:
        return Default && *Default == Get(instance);
    }
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &other)
            return true;
    return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        for (const TPropInfo& p : c->Properties)
            if (SameText(p.Name, name))
                return &p;
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
    std::vector<const TPropInfo*> all =
        Parent ? Parent->AllProperties() : std::vector<const TPropInfo*>{};
    // A class may publish an inherited property again, with its own default: that replaces it.
    for (const TPropInfo& p : Properties) {
        const auto inherited = std::find_if(
            all.begin(), all.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
        if (inherited != all.end())
            *inherited = &p;
        else
            all.push_back(&p);
    }
    return all;
}

namespace {

// Class names compare without regard to case, as identifiers do everywhere in a project.
std::map<std::string, const TClassInfo*>& Registry() {
    static std::map<std::string, const TClassInfo*> registry;
    return registry;
}

} // namespace

void RegisterClassInfo(const TClassInfo& info) {
    Registry()[LowerCase(info.Name)] = &info;
}

const TClassInfo* FindClass(std::string_view name) {
    auto it = Registry().find(LowerCase(name));
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const TClassInfo*> RegisteredClasses() {
    std::vector<const TClassInfo*> all;
    for (const auto& [key, info] : Registry())
        all.push_back(info);
    return all;
}

} // namespace rtl
