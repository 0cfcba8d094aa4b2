// The toolkit's exception tree. Every failure is one of these, carrying one message that names
// what failed. Component errors (IException and below) pass their English text through
// TranslateMessage before formatting, so that they reach the user in the chosen language.
#pragma once

#include "rtl/SysUtils.h"

namespace bw {

// The English Text in the current language, or Text itself when there is no translation.
std::string TranslateMessage(const std::string& text);

// How TranslateMessage finds a translation: the program-wide translator installs its look-up
// while it exists (translate/cmp_TTranslator); none, and texts stay as written.
using TMessageTranslation = std::string (*)(const std::string& text);
void SetMessageTranslation(TMessageTranslation translation);

// Root of the toolkit's own errors.
class ECustomBrackwenAbnormal : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// Errors of the archive engine and of the Windows helpers.
class EBrackwenAbnormal : public ECustomBrackwenAbnormal {
public:
    using ECustomBrackwenAbnormal::ECustomBrackwenAbnormal;
};

class EBrkwCompress : public EBrackwenAbnormal {
public:
    using EBrackwenAbnormal::EBrackwenAbnormal;
};

// A target disk is full.
class EbcDiskFull : public EBrkwCompress {
public:
    using EBrkwCompress::EBrkwCompress;
};

// An archive operation was stopped by its abort flag.
class EbcAborted : public EBrkwCompress {
public:
    using EBrkwCompress::EBrkwCompress;
};

// A Windows helper failed.
class EAPIRoutines : public EBrackwenAbnormal {
public:
    using EBrackwenAbnormal::EBrackwenAbnormal;
};

// Base of all component errors: the message is translated, then formatted.
class IException : public ECustomBrackwenAbnormal {
public:
    explicit IException(const std::string& message)
        : ECustomBrackwenAbnormal(TranslateMessage(message)) {}
    template <class... Args>
    IException(const std::string& format, const Args&... args)
        : ECustomBrackwenAbnormal(rtl::Format(TranslateMessage(format), args...)) {}
};

// Declares a component error class: IException's two constructors under a new name.
#define BW_DECLARE_IEXCEPTION(Name, Parent)                                                        \
    class Name : public Parent {                                                                   \
    public:                                                                                        \
        using Parent::Parent;                                                                      \
    }

BW_DECLARE_IEXCEPTION(IEInstall, IException);
BW_DECLARE_IEXCEPTION(IEInstallNetLocNil, IEInstall);

// Base of installer run errors.
class EAI : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The user cancelled: never shown as an error.
class EAIUserAbort : public EAI {
public:
    EAIUserAbort() : EAI(TranslateMessage("Installation aborted by the user")) {}
};

// A meta-variable that needs a component (%a, %c) cannot be expanded. The English text is
// translated.
class EAICannotExpandContainerDirMV : public EAI {
public:
    explicit EAICannotExpandContainerDirMV(const std::string& message)
        : EAI(TranslateMessage(message)) {}
};

// The %i meta-variable cannot be expanded. The English text is translated.
class EAICannotExpandInstallDirMV : public EAI {
public:
    explicit EAICannotExpandInstallDirMV(const std::string& message)
        : EAI(TranslateMessage(message)) {}
};

// A registry value could not be written.
class EIRCannotWriteValue : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

} // namespace bw
