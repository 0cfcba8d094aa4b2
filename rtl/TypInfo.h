// Run-time class information: what the project reader and writer, the translator and the author
// tool know about a class without knowing the class. Each class describes itself once, in a
// TClassInfo: its name, its parent, how to construct it (components), and its published
// properties with their kinds, getters, setters and defaults. Classes are looked up by name in
// the class registry, which each subsystem fills at start-up by an explicit call.
#pragma once

#include "rtl/SysUtils.h"

#include <functional>
#include <optional>

namespace rtl {

class TPersistent;
class TComponent;
struct TClassInfo;

using TBytes = std::vector<std::uint8_t>;

// A point in time: days since 30 December 1899, the time of day as the fraction.
struct TDateTime {
    double Value = 0.0;
    bool operator==(const TDateTime& o) const { return Value == o.Value; }
};

enum class TPropKind {
    Integer,
    Boolean,
    String,
    Float,
    DateTime,
    Enumeration,
    Set,
    Component,  // a reference to another component of the project
    Persistent, // an owned sub-object whose properties are read and written in place
    StringList,
    Collection,
    Binary,
};

// "an integer", "a string", ...: how messages name what a property expects.
const char* PropKindDescription(TPropKind kind);

// The names of an enumeration's values, in ordinal order. An enumeration type E makes itself
// known with a function found by argument-dependent lookup: const rtl::TEnumInfo& EnumInfo(E);
struct TEnumInfo {
    std::string TypeName;
    std::vector<std::string> Names;

    // The ordinal of Name, compared without regard to case; -1 when there is none.
    int IndexOf(std::string_view name) const;
};

// A set of up to 32 values of the enumeration E.
template <class E> class TSet {
public:
    TSet() = default;
    TSet(std::initializer_list<E> values) {
        for (E v : values)
            Include(v);
    }
    static TSet FromBits(std::uint32_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    std::uint32_t Bits() const { return FBits; }
    bool Contains(E v) const { return (FBits >> static_cast<unsigned>(v)) & 1u; }
    bool Empty() const { return FBits == 0; }
    void Include(E v) { FBits |= 1u << static_cast<unsigned>(v); }
    void Exclude(E v) { FBits &= ~(1u << static_cast<unsigned>(v)); }
    bool operator==(const TSet& o) const { return FBits == o.FBits; }
    bool operator!=(const TSet& o) const { return FBits != o.FBits; }

private:
    std::uint32_t FBits = 0;
};

// A property's value as the reader and writer handle it. Integer, Enumeration (ordinal) and Set
// (bit mask) use int64; Float and DateTime double; Component and StringList a pointer to the
// object; Binary bytes.
using TValue = std::variant<std::int64_t, bool, double, std::string, TPersistent*, TBytes>;

enum TPropFlags : unsigned {
    pfNone = 0,
    pfPath = 1, // a file or directory name: the author tool resolves it against the project file
};

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr; // Enumeration and Set
    // Component: the class referred to; Persistent: the sub-object's class. A function, so that a
    // class may refer to itself while its information is being built.
    const TClassInfo& (*ClassOf)() = nullptr;
    std::int64_t Min = 0, Max = 0; // Integer: the range of the stored type
    unsigned Flags = pfNone;
    std::optional<TValue> Default; // scalars; without one the value is always written
    std::function<TValue(const TPersistent&)> Get;
    // Absent for Persistent and Collection: their contents are read into the object in place.
    std::function<void(TPersistent&, const TValue&)> Set;

    // True when the writer may leave the property out: it holds its default, or is an empty list,
    // collection, binary value or reference.
    bool HoldsDefault(const TPersistent& instance) const;
};

struct TClassInfo {
    std::string Name;
    const TClassInfo* Parent = nullptr;
    std::function<TComponent*(TComponent* owner)> Create; // components that can be constructed
    std::vector<TPropInfo> Properties;                    // this class's own

    bool InheritsFrom(const TClassInfo& other) const;
    // A published property of this class or a parent, by name without regard to case.
    const TPropInfo* FindProperty(std::string_view name) const;
    // Every published property, the parent's first.
    std::vector<const TPropInfo*> AllProperties() const;
};

// The class registry: the classes a project may name.
void RegisterClassInfo(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);
std::vector<const TClassInfo*> RegisteredClasses();

} // namespace rtl
