// How a class describes itself. In the class's .cpp file:
//
//   rtl::TClassInfo& TFoo::StaticClass() {
//       static rtl::TClassInfo info = rtl::DefineClass<TFoo>("TFoo", TComponent::StaticClass(),
//           [](rtl::TClassBuilder<TFoo>& b) {
//               b.Property("Count", &TFoo::Count, &TFoo::SetCount, 5);
//               b.Property("Items", &TFoo::Items, &TFoo::SetItems);
//           });
//       return info;
//   }
//
// The kind of each property follows from its getter's type: integers, bool, std::string, double,
// TDateTime, enumerations (with an EnumInfo function beside them), TSet, TBytes, and pointers to
// components (references), string lists, collections and other persistent objects (sub-objects).
// Properties of the last three are read in place and take nullptr for a setter.
#pragma once

#include "rtl/Classes.h"

#include <limits>
#include <type_traits>

namespace rtl {

namespace detail {

template <class T, class = void> struct PropTraits; // an unsupported property type stops here

template <> struct PropTraits<bool> {
    static void Describe(TPropInfo& p) { p.Kind = TPropKind::Boolean; }
    static TValue To(bool v) { return v; }
    static bool From(const TValue& v) { return std::get<bool>(v); }
};

template <class T>
struct PropTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Describe(TPropInfo& p) {
        p.Kind = TPropKind::Integer;
        p.Min = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        p.Max =
            std::numeric_limits<T>::max() > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                ? std::numeric_limits<std::int64_t>::max()
                : static_cast<std::int64_t>(std::numeric_limits<T>::max());
    }
    static TValue To(T v) { return static_cast<std::int64_t>(v); }
    static T From(const TValue& v) { return static_cast<T>(std::get<std::int64_t>(v)); }
};

template <> struct PropTraits<std::string> {
    static void Describe(TPropInfo& p) { p.Kind = TPropKind::String; }
    static TValue To(const std::string& v) { return v; }
    static const std::string& From(const TValue& v) { return std::get<std::string>(v); }
};

template <> struct PropTraits<double> {
    static void Describe(TPropInfo& p) { p.Kind = TPropKind::Float; }
    static TValue To(double v) { return v; }
    static double From(const TValue& v) { return std::get<double>(v); }
};

template <> struct PropTraits<TDateTime> {
    static void Describe(TPropInfo& p) { p.Kind = TPropKind::DateTime; }
    static TValue To(TDateTime v) { return v.Value; }
    static TDateTime From(const TValue& v) { return TDateTime{std::get<double>(v)}; }
};

template <> struct PropTraits<TBytes> {
    static void Describe(TPropInfo& p) { p.Kind = TPropKind::Binary; }
    static TValue To(const TBytes& v) { return v; }
    static const TBytes& From(const TValue& v) { return std::get<TBytes>(v); }
};

template <class E> struct PropTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Describe(TPropInfo& p) {
        p.Kind = TPropKind::Enumeration;
        p.Enum = &EnumInfo(E{});
    }
    static TValue To(E v) { return static_cast<std::int64_t>(v); }
    static E From(const TValue& v) { return static_cast<E>(std::get<std::int64_t>(v)); }
};

template <class E> struct PropTraits<TSet<E>> {
    static void Describe(TPropInfo& p) {
        p.Kind = TPropKind::Set;
        p.Enum = &EnumInfo(E{});
    }
    static TValue To(TSet<E> v) { return static_cast<std::int64_t>(v.Bits()); }
    static TSet<E> From(const TValue& v) {
        return TSet<E>::FromBits(static_cast<std::uint32_t>(std::get<std::int64_t>(v)));
    }
};

template <class T> struct PropTraits<T*, std::enable_if_t<std::is_base_of_v<TPersistent, T>>> {
    static void Describe(TPropInfo& p) {
        if constexpr (std::is_base_of_v<TComponent, T>) {
            p.Kind = TPropKind::Component;
            p.ClassOf = []() -> const TClassInfo& { return T::StaticClass(); };
        } else if constexpr (std::is_base_of_v<TStrings, T>) {
            p.Kind = TPropKind::StringList;
        } else if constexpr (std::is_base_of_v<TCollection, T>) {
            p.Kind = TPropKind::Collection;
        } else {
            p.Kind = TPropKind::Persistent;
            p.ClassOf = []() -> const TClassInfo& { return T::StaticClass(); };
        }
    }
    static TValue To(T* v) {
        return static_cast<TPersistent*>(const_cast<std::remove_const_t<T>*>(v));
    }
    static T* From(const TValue& v) { return dynamic_cast<T*>(std::get<TPersistent*>(v)); }
};

template <class G, class C> using GetterResult = std::decay_t<std::invoke_result_t<G, const C&>>;

} // namespace detail

template <class C> class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& info) : FInfo(info) {}

    // A property that is always written (scalars), or whose default is empty (lists,
    // collections, references, binary data, sub-objects).
    template <class G, class S> TClassBuilder& Property(const char* name, G get, S set) {
        Add(name, get, set);
        return *this;
    }

    // A property with a default value, left out by the writer while it holds that value.
    template <class G, class S, class D>
    TClassBuilder& Property(const char* name, G get, S set, const D& def) {
        using R = detail::GetterResult<G, C>;
        Add(name, get, set).Default = detail::PropTraits<R>::To(static_cast<R>(def));
        return *this;
    }

    // A string property naming a file or directory.
    template <class G, class S, class D>
    TClassBuilder& PathProperty(const char* name, G get, S set, const D& def) {
        Property(name, get, set, def);
        FInfo.Properties.back().Flags |= pfPath;
        return *this;
    }

private:
    template <class G, class S> TPropInfo& Add(const char* name, G get, S set) {
        using R = detail::GetterResult<G, C>;
        TPropInfo p;
        p.Name = name;
        detail::PropTraits<R>::Describe(p);
        p.Get = [get](const TPersistent& o) {
            return detail::PropTraits<R>::To(std::invoke(get, static_cast<const C&>(o)));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TPersistent& o, const TValue& v) { Store(static_cast<C&>(o), set, v); };
        FInfo.Properties.push_back(std::move(p));
        return FInfo.Properties.back();
    }

    // Calls a setter that takes a value, a pointer or a reference to an object.
    template <class B, class A> static void Store(C& o, void (B::*set)(A), const TValue& v) {
        using D = std::remove_cv_t<std::remove_reference_t<A>>;
        if constexpr (std::is_base_of_v<TPersistent, D>)
            (o.*set)(*detail::PropTraits<D*>::From(v));
        else
            (o.*set)(detail::PropTraits<D>::From(v));
    }

    TClassInfo& FInfo;
};

// Builds the class information of C, a class derived from the class of Parent. Components that
// can be constructed with an owner get a factory.
template <class C, class F>
TClassInfo DefineClass(const char* name, const TClassInfo& parent, F describe) {
    TClassInfo info;
    info.Name = name;
    info.Parent = &parent;
    if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*> &&
                  !std::is_abstract_v<C>)
        info.Create = [](TComponent* owner) -> TComponent* { return new C(owner); };
    TClassBuilder<C> builder(info);
    describe(builder);
    return info;
}

} // namespace rtl
