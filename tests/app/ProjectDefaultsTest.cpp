// Every class a project may name, as the author tool knows them: a property left out of a project
// takes the value its constructor gives, and the writer leaves out a value equal to the declared
// default, so the two must agree, or stamping a project changes it. And a project that sets every
// property to a value of its own reads back as written.
#include "app/MainForm.h"
#include "components/cmp_TInstallContainer.h"
#include "net/cmp_TNetInstallLocation.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "system/SystemProgram.h"
#include "system/cmp_TInstallShellLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using rtl::TPropKind;
using rtl::TValue;

std::string Show(const TValue& v) {
    std::ostringstream out;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        out << *i;
    else if (const auto* b = std::get_if<bool>(&v))
        out << (*b ? "True" : "False");
    else if (const auto* d = std::get_if<double>(&v))
        out << *d;
    else if (const auto* s = std::get_if<std::string>(&v))
        out << "'" << *s << "'";
    else
        out << "(object)";
    return out.str();
}

bool IsScalar(TPropKind kind) {
    return kind != TPropKind::Persistent && kind != TPropKind::Component &&
           kind != TPropKind::StringList && kind != TPropKind::Collection &&
           kind != TPropKind::Binary;
}

// The program-wide objects and a project form holding one object of Class, named "Subject",
// with what that class needs beside it.
struct TProject {
    bw::TInstallProgram Install;
    bw::TNetProgram Net;
    bw::TSystemProgram System;
    std::unique_ptr<app::TForm1> Form = std::make_unique<app::TForm1>(nullptr);
    rtl::TComponent* Subject = nullptr;

    explicit TProject(const rtl::TClassInfo* type) {
        Form->SetName("Form1");
        if (!type)
            return;
        if (type->InheritsFrom(bw::TInstallMainLink::StaticClass()))
            (new bw::TMainLinkGroup(Form.get()))->SetName("MainGroup");
        Subject = type->Create(Form.get());
        Subject->SetName("Subject");
        // Held by the form as the reader holds a nested object (a form inside becomes a child).
        Form->InsertChild(Subject);
    }
    ~TProject() { Form.reset(); } // before the program-wide objects
};

// "Class.Property: declared D, constructed C" for every scalar property of Object (and of its
// sub-objects) whose value differs from its declared default.
void CompareWithDefaults(const rtl::TPersistent& object, const std::string& path,
                         std::string& differences) {
    for (const rtl::TPropInfo* p : object.ClassInfo().AllProperties()) {
        const std::string name = path + "." + p->Name;
        if (p->Kind == TPropKind::Persistent) {
            CompareWithDefaults(*std::get<rtl::TPersistent*>(p->Get(object)), name, differences);
        } else if (IsScalar(p->Kind) && p->Default && p->Get(object) != *p->Default) {
            differences += name + ": declared " + Show(*p->Default) + ", constructed " +
                           Show(p->Get(object)) + "\n";
        }
    }
}

// A value of P other than Value that its type can hold.
TValue Changed(const rtl::TPropInfo& p, const TValue& value) {
    switch (p.Kind) {
    case TPropKind::Boolean:
        return !std::get<bool>(value);
    case TPropKind::String:
        return std::get<std::string>(value) + "Changed";
    case TPropKind::Float:
    case TPropKind::DateTime:
        return std::get<double>(value) + 1.5;
    case TPropKind::Enumeration:
        return (std::get<std::int64_t>(value) + 1) %
               static_cast<std::int64_t>(p.Enum->Names.size());
    case TPropKind::Set:
        return std::get<std::int64_t>(value) ^ 1;
    default: {
        const std::int64_t v = std::get<std::int64_t>(value);
        return v < p.Max ? v + 1 : v - 1;
    }
    }
}

// Sets every scalar property of Object and its sub-objects to a value of its own.
void ChangeEverything(rtl::TPersistent& object) {
    for (const rtl::TPropInfo* p : object.ClassInfo().AllProperties()) {
        if (p->Kind == TPropKind::Persistent)
            ChangeEverything(*std::get<rtl::TPersistent*>(p->Get(object)));
        else if (IsScalar(p->Kind) && p->Set)
            p->Set(object, Changed(*p, p->Get(object)));
    }
}

// Every scalar value of Object and its sub-objects, one "path = value" line each.
std::string Values(const rtl::TPersistent& object, const std::string& path) {
    std::string lines;
    for (const rtl::TPropInfo* p : object.ClassInfo().AllProperties()) {
        const std::string name = path + "." + p->Name;
        if (p->Kind == TPropKind::Persistent)
            lines += Values(*std::get<rtl::TPersistent*>(p->Get(object)), name);
        else if (IsScalar(p->Kind))
            lines += name + " = " + Show(p->Get(object)) + "\n";
    }
    return lines;
}

class ProjectClasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app::RegisterProjectClasses(); }
};

TEST_F(ProjectClasses, ANewObjectHoldsTheDeclaredDefaults) {
    std::string differences;
    int checked = 0;
    for (const rtl::TClassInfo* type : rtl::RegisteredClasses()) {
        if (!type->Create || type->InheritsFrom(app::TForm1::StaticClass()))
            continue;
        TProject project(type);
        CompareWithDefaults(*project.Subject, type->Name, differences);
        ++checked;
    }
    EXPECT_GT(checked, 10);
    EXPECT_EQ(differences, "");
}

TEST_F(ProjectClasses, AProjectThatChangesEveryPropertyReadsBackAsWritten) {
    for (const rtl::TClassInfo* type : rtl::RegisteredClasses()) {
        if (!type->Create || type->InheritsFrom(app::TForm1::StaticClass()))
            continue;
        SCOPED_TRACE(type->Name);
        std::string text, values;
        {
            TProject written(type);
            // As the reader restores a project: setters store what they are given.
            written.Subject->BeginLoading();
            ChangeEverything(*written.Subject);
            text = rtl::WriteProjectText(*written.Form);
            values = Values(*written.Subject, type->Name);
        }
        TProject read(nullptr);
        rtl::TReadOptions options;
        options.CallLoaded = false;
        options.Designing = true;
        try {
            rtl::ReadProject(rtl::ParseProject(text, type->Name + ".bwp"), *read.Form, options);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << text;
            continue;
        }
        rtl::TComponent* subject = read.Form->FindComponent("Subject");
        ASSERT_NE(subject, nullptr) << text;
        EXPECT_EQ(Values(*subject, type->Name), values) << text;
        EXPECT_EQ(rtl::WriteProjectText(*read.Form), text);
    }
}

} // namespace
