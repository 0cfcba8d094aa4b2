#include "archive/cmp_TVersion.h"

#include "archive/routines_FileStreams.h"

#include <cstdio>
#include <cstring>

namespace bw {

const rtl::TEnumInfo& EnumInfo(TLanguage) {
    static const rtl::TEnumInfo info{"TLanguage",
                                     {"lnArabic",
                                      "lnBulgarian",
                                      "lnCatalan",
                                      "lnTraditionalChinese",
                                      "lnCzech",
                                      "lnDanish",
                                      "lnGerman",
                                      "lnGreek",
                                      "lnUSEnglish",
                                      "lnCastilianSpanish",
                                      "lnFinnish",
                                      "lnFrench",
                                      "lnHebrew",
                                      "lnHungarian",
                                      "lnIcelandic",
                                      "lnItalian",
                                      "lnJapanese",
                                      "lnKorean",
                                      "lnDutch",
                                      "lnNorwegianBokmal",
                                      "lnPolish",
                                      "lnBrazilianPortuguese",
                                      "lnRhaetoRomanic",
                                      "lnRomanian",
                                      "lnRussian",
                                      "lnCroatoSerbian",
                                      "lnSlovak",
                                      "lnAlbanian",
                                      "lnSwedish",
                                      "lnThai",
                                      "lnTurkish",
                                      "lnUrdu",
                                      "lnBahasa",
                                      "lnSimplifiedChinese",
                                      "lnSwissGerman",
                                      "lnUKEnglish",
                                      "lnMexicanSpanish",
                                      "lnBelgianFrench",
                                      "lnSwissItalian",
                                      "lnBelgianDutch",
                                      "lnNorwegianNynorsk",
                                      "lnPortuguese",
                                      "lnSerboCroatian",
                                      "lnCanadianFrench",
                                      "lnSwissFrench"}};
    return info;
}

std::uint16_t LanguageID(TLanguage language) {
    // The first 33 follow the primary languages 0x0401.. in order; the rest are sublanguages.
    static const std::uint16_t sub[] = {0x0804, 0x0807, 0x0809, 0x080A, 0x080C, 0x0810,
                                        0x0813, 0x0814, 0x0816, 0x081A, 0x0C0C, 0x100C};
    const int n = static_cast<int>(language);
    return n <= static_cast<int>(TLanguage::lnBahasa)
               ? static_cast<std::uint16_t>(0x0401 + n)
               : sub[n - static_cast<int>(TLanguage::lnSimplifiedChinese)];
}

const rtl::TEnumInfo& EnumInfo(TCharacterSet) {
    static const rtl::TEnumInfo info{"TCharacterSet",
                                     {"csASCII", "csJapan", "csKorea", "csTaiwan", "csUnicode",
                                      "csLatin2", "csCyrillic", "csMultilingual", "csGreek",
                                      "csTurkish", "csHebrew", "csArabic"}};
    return info;
}

std::uint16_t CodePageID(TCharacterSet charset) {
    static const std::uint16_t pages[] = {0,    932,  949,  950,  1200, 1250,
                                          1251, 1252, 1253, 1254, 1255, 1256};
    return pages[static_cast<int>(charset)];
}

const rtl::TEnumInfo& EnumInfo(TOverwriteType) {
    static const rtl::TEnumInfo info{
        "TOverwriteType", {"owAlways", "owNever", "owVersion", "owDate", "owVersionDate"}};
    return info;
}

rtl::TClassInfo& TVersionInfo::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TVersionInfo>(
        "TVersionInfo", rtl::TPersistent::StaticClass(), [](rtl::TClassBuilder<TVersionInfo>&) {});
    return info;
}

void TVersionInfo::Clear() {
    for (std::string& f : FFields)
        f.clear();
}

rtl::TClassInfo& TVersionResource::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TVersionResource>(
        "TVersionResource", rtl::TComponent::StaticClass(),
        [](rtl::TClassBuilder<TVersionResource>& b) {
            b.PathProperty("FileName", &TVersionResource::FileName, &TVersionResource::SetFileName,
                           ProgramFileName());
            b.Property("Language", &TVersionResource::Language, &TVersionResource::SetLanguage,
                       TLanguage::lnUSEnglish);
            b.Property("CharacterSet", &TVersionResource::CharacterSet,
                       &TVersionResource::SetCharacterSet, TCharacterSet::csMultilingual);
            b.Property("VersionInfo", &TVersionResource::VersionInfo, nullptr);
        });
    return info;
}

TVersionResource::TVersionResource(rtl::TComponent* owner)
    : rtl::TComponent(owner), FFileName(ProgramFileName()),
      FVersionInfo(std::make_unique<TVersionInfo>()) {
    ReadVersionInfo();
}

void TVersionResource::SetFileName(const std::string& v) {
    FFileName = v;
    if (!IsLoading())
        ReadVersionInfo();
}

void TVersionResource::SetLanguage(TLanguage v) {
    FLanguage = v;
    if (!IsLoading())
        ReadVersionInfo();
}

void TVersionResource::SetCharacterSet(TCharacterSet v) {
    FCharacterSet = v;
    if (!IsLoading())
        ReadVersionInfo();
}

void TVersionResource::Loaded() {
    rtl::TComponent::Loaded();
    ReadVersionInfo();
}

namespace {

std::string JoinVersion(std::uint32_t ms, std::uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

const char* FileOSText(std::uint32_t os) {
    switch (os) {
    case 1:
        return "Windows 3.0 or later";
    case 2:
        return "16 bit OS/2 Presentation Manager";
    case 3:
        return "32 bit OS/2 Presentation Manager";
    case 4:
        return "32 bit Windows";
    case 0x10000:
        return "MS-Dos";
    case 0x10001:
        return "Windows 3.0 or later with MS-Dos";
    case 0x10004:
        return "32 bit Windows with MS-Dos";
    case 0x20000:
        return "16 bit OS/2";
    case 0x20002:
        return "16 bit OS/2 with Presentation Manager";
    case 0x30000:
        return "32 bit OS/2";
    case 0x30003:
        return "32 bit OS/2 with Presentation Manager";
    case 0x40000:
        return "Windows NT";
    case 0x40004:
        return "Windows NT with 32 bit Windows";
    default:
        return "Unknown";
    }
}

const char* FileTypeText(std::uint32_t type) {
    switch (type) {
    case 1:
        return "Application";
    case 2:
        return "Dynamic-Link Library";
    case 3:
        return "Device Driver";
    case 4:
        return "Font";
    case 5:
        return "Virtual Device Driver";
    case 7:
        return "Static-Link Library";
    default:
        return "Unknown";
    }
}

// Only drivers (3) and fonts (4) have a subtype.
const char* FileSubTypeText(std::uint32_t type, std::uint32_t subtype) {
    static const char* const drivers[] = {"Printer", "Keyboard",      "Language", "Display",
                                          "Mouse",   "Network",       "System",   "Installable",
                                          "Sound",   "Communications"};
    static const char* const fonts[] = {"Raster", "Vector", "TrueType"};
    if (type == 3)
        return subtype >= 1 && subtype <= 10 ? drivers[subtype - 1] : "Unknown";
    if (type == 4)
        return subtype >= 1 && subtype <= 3 ? fonts[subtype - 1] : "Unknown";
    return "";
}

} // namespace

bool MayHoldVersionResource(const std::string& fileName) {
    const auto file = TFileStream::Open(fileName, TFileMode::fmOpenRead);
    char magic[4] = {};
    if (!file || file->Read(magic, sizeof magic) < 2)
        return false;
    return (magic[0] == 'M' && magic[1] == 'Z') || std::memcmp(magic, "SZDD", 4) == 0;
}

void TVersionResource::ReadVersionInfo() {
    FVersionInfo->Clear();
    const std::unique_ptr<TVersionData> data = FLoader ? FLoader(FFileName) : nullptr;
    TFixedFileInfo fixed;
    if (!data || !data->FixedFileInfo(fixed))
        return;
    FVersionInfo->SetField(TVersionInfo::viFileVersion,
                           JoinVersion(fixed.FileVersionMS, fixed.FileVersionLS));
    FVersionInfo->SetField(TVersionInfo::viProductVersion,
                           JoinVersion(fixed.ProductVersionMS, fixed.ProductVersionLS));
    FVersionInfo->SetField(TVersionInfo::viFileOS, FileOSText(fixed.FileOS));
    FVersionInfo->SetField(TVersionInfo::viFileType, FileTypeText(fixed.FileType));
    FVersionInfo->SetField(TVersionInfo::viFileSubType,
                           FileSubTypeText(fixed.FileType, fixed.FileSubtype));

    char key[32];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04X%04X\\", LanguageID(FLanguage),
                  CodePageID(FCharacterSet));
    // FileVersion always comes from the fixed part; ProductVersion from the table when present.
    static const std::pair<const char*, TVersionInfo::TField> strings[] = {
        {"Comment", TVersionInfo::viComment},
        {"CompanyName", TVersionInfo::viCompanyName},
        {"FileDescription", TVersionInfo::viFileDescription},
        {"InternalName", TVersionInfo::viInternalName},
        {"LegalCopyright", TVersionInfo::viLegalCopyright},
        {"LegalTradeMarks", TVersionInfo::viLegalTradeMarks},
        {"OriginalFileName", TVersionInfo::viOriginalFileName},
        {"PrivateBuild", TVersionInfo::viPrivateBuild},
        {"ProductName", TVersionInfo::viProductName},
        {"ProductVersion", TVersionInfo::viProductVersion},
        {"SpecialBuild", TVersionInfo::viSpecialBuild}};
    for (const auto& [name, field] : strings) {
        std::string value;
        if (data->QueryValue(key + std::string(name), value))
            FVersionInfo->SetField(field, value);
    }
}

int CompareVersionStrings(const std::string& a, const std::string& b) {
    const auto field = [](const std::string& s, std::size_t& at) {
        if (at > s.size())
            return std::string();
        const std::size_t dot = s.find('.', at);
        const std::string f = s.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        at = dot == std::string::npos ? s.size() + 1 : dot + 1;
        return f;
    };
    std::size_t atA = 0, atB = 0;
    for (;;) {
        const std::string fa = field(a, atA), fb = field(b, atB);
        if (fa.empty() || fb.empty())
            return fa.empty() && fb.empty() ? 0 : fb.empty() ? 1 : 2;
        std::int64_t na = 0, nb = 0;
        const int order = rtl::TryStrToInt64(fa, na) && rtl::TryStrToInt64(fb, nb) ? (na < nb   ? -1
                                                                                      : na > nb ? 1
                                                                                                : 0)
                                                                                   : fa.compare(fb);
        if (order != 0)
            return order > 0 ? 1 : 2;
    }
}

namespace {

TNewerResult VersionResult(const std::string& newVersion, const std::string& existing) {
    TVersionResource& reader = SharedVersionResource();
    reader.SetFileName(existing);
    switch (CompareVersionStrings(newVersion, reader.VersionInfo()->FileVersion())) {
    case 0:
        return TNewerResult::nrSame;
    case 1:
        return TNewerResult::nrNewer;
    default:
        return TNewerResult::nrOlder;
    }
}

bool FileDate(const std::string& path, rtl::TDateTime& date) {
    const auto file = TFileStream::Open(path, TFileMode::fmOpenRead);
    return file && file->GetDate(date);
}

TNewerResult DateResult(rtl::TDateTime newDate, const std::string& existing) {
    rtl::TDateTime existingDate;
    if (!FileDate(existing, existingDate))
        return TNewerResult::nrError;
    return newDate.Value > existingDate.Value    ? TNewerResult::nrNewer
           : newDate.Value == existingDate.Value ? TNewerResult::nrSame
                                                 : TNewerResult::nrOlder;
}

// The decision both comparisons share; NewDate is asked for only when a date test is made.
template <class NewDate>
TNewerResult Decide(const std::string& newVersion, const std::string& existing, TOverwriteType rule,
                    NewDate newDate) {
    const auto byDate = [&] {
        rtl::TDateTime d;
        return newDate(d) ? DateResult(d, existing) : TNewerResult::nrError;
    };
    switch (rule) {
    case TOverwriteType::owAlways:
        return TNewerResult::nrNewer;
    case TOverwriteType::owNever:
        return !rtl::Trim(existing).empty() && FileExists(existing) ? TNewerResult::nrOlder
                                                                    : TNewerResult::nrNewer;
    case TOverwriteType::owVersion:
        return VersionResult(newVersion, existing);
    case TOverwriteType::owDate:
        return byDate();
    case TOverwriteType::owVersionDate: {
        const TNewerResult r = VersionResult(newVersion, existing);
        return r == TNewerResult::nrSame ? byDate() : r;
    }
    }
    return TNewerResult::nrError;
}

} // namespace

TNewerResult TVersionResource::IsFileNewerByName(const std::string& newFile,
                                                 const std::string& existing, TOverwriteType rule) {
    std::string newVersion;
    if (rule == TOverwriteType::owVersion || rule == TOverwriteType::owVersionDate) {
        SharedVersionResource().SetFileName(newFile);
        newVersion = SharedVersionResource().VersionInfo()->FileVersion();
    }
    return Decide(newVersion, existing, rule,
                  [&](rtl::TDateTime& d) { return FileDate(newFile, d); });
}

TNewerResult TVersionResource::IsFileNewer(const std::string& newVersion,
                                           const std::string& existing, TOverwriteType rule,
                                           rtl::TDateTime newDate) {
    return Decide(newVersion, existing, rule, [&](rtl::TDateTime& d) {
        d = newDate;
        return true;
    });
}

namespace {
TVersionResource* SharedReader = nullptr;
}

void CreateSharedVersionResource() {
    if (!SharedReader)
        SharedReader = new TVersionResource(nullptr);
}

void FreeSharedVersionResource() {
    delete SharedReader;
    SharedReader = nullptr;
}

TVersionResource& SharedVersionResource() {
    CreateSharedVersionResource();
    return *SharedReader;
}

} // namespace bw
