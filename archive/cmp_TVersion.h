// File version information: TVersionResource reads a file's version resource into fifteen
// strings, and decides under an overwrite rule whether a file about to be installed should
// replace the one already there. The program keeps one shared reader (SharedVersionResource);
// the decisions and the archive's header builder read versions through it.
#pragma once

#include "rtl/ClassBuilder.h"

#include <functional>
#include <memory>

namespace bw {

// Language part of the string-table key (Windows language identifiers, see LanguageID).
enum class TLanguage {
    lnArabic,
    lnBulgarian,
    lnCatalan,
    lnTraditionalChinese,
    lnCzech,
    lnDanish,
    lnGerman,
    lnGreek,
    lnUSEnglish,
    lnCastilianSpanish,
    lnFinnish,
    lnFrench,
    lnHebrew,
    lnHungarian,
    lnIcelandic,
    lnItalian,
    lnJapanese,
    lnKorean,
    lnDutch,
    lnNorwegianBokmal,
    lnPolish,
    lnBrazilianPortuguese,
    lnRhaetoRomanic,
    lnRomanian,
    lnRussian,
    lnCroatoSerbian,
    lnSlovak,
    lnAlbanian,
    lnSwedish,
    lnThai,
    lnTurkish,
    lnUrdu,
    lnBahasa,
    lnSimplifiedChinese,
    lnSwissGerman,
    lnUKEnglish,
    lnMexicanSpanish,
    lnBelgianFrench,
    lnSwissItalian,
    lnBelgianDutch,
    lnNorwegianNynorsk,
    lnPortuguese,
    lnSerboCroatian,
    lnCanadianFrench,
    lnSwissFrench
};
const rtl::TEnumInfo& EnumInfo(TLanguage);
std::uint16_t LanguageID(TLanguage language);

// Code-page part of the string-table key (see CodePageID).
enum class TCharacterSet {
    csASCII,
    csJapan,
    csKorea,
    csTaiwan,
    csUnicode,
    csLatin2,
    csCyrillic,
    csMultilingual,
    csGreek,
    csTurkish,
    csHebrew,
    csArabic
};
const rtl::TEnumInfo& EnumInfo(TCharacterSet);
std::uint16_t CodePageID(TCharacterSet charset);

// When an existing destination file is replaced.
enum class TOverwriteType { owAlways, owNever, owVersion, owDate, owVersionDate };
const rtl::TEnumInfo& EnumInfo(TOverwriteType);

// The answer of a comparison; nrNewer: the new file should replace the existing one.
enum class TNewerResult { nrError, nrSame, nrNewer, nrOlder };

// The fixed part of a version resource (the root block).
struct TFixedFileInfo {
    std::uint32_t FileVersionMS = 0, FileVersionLS = 0;
    std::uint32_t ProductVersionMS = 0, ProductVersionLS = 0;
    std::uint32_t FileOS = 0, FileType = 0, FileSubtype = 0;
};

// A file's version resource as the system's version API reads it.
class TVersionData {
public:
    virtual ~TVersionData() = default;
    virtual bool FixedFileInfo(TFixedFileInfo& info) const = 0;
    // A value of the string table, by its full key ("\StringFileInfo\040904E4\CompanyName").
    virtual bool QueryValue(const std::string& key, std::string& value) const = 0;
};

// Reads the version resource of a file; nullptr when it has none that can be read.
using TVersionLoader = std::function<std::unique_ptr<TVersionData>(const std::string& fileName)>;
// The system's version API: version.dll on Windows. Other systems have none, so there every
// file reads as one without a version resource.
std::unique_ptr<TVersionData> LoadVersionData(const std::string& fileName);
// Whether the file can hold a version resource at all: only programs and libraries ("MZ") can,
// and files packed by the system's compression tool ("SZDD"), which the version API unpacks.
// Asking the version API about any other file costs a dozen round trips to the server under
// Wine, which a build and an install pay for every file.
bool MayHoldVersionResource(const std::string& fileName);

// The strings read from a version resource; none of them is stored with a project.
class TVersionInfo : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    enum TField {
        viComment,
        viCompanyName,
        viFileDescription,
        viFileVersion,
        viInternalName,
        viLegalCopyright,
        viLegalTradeMarks,
        viOriginalFileName,
        viPrivateBuild,
        viProductName,
        viProductVersion,
        viSpecialBuild,
        viFileOS,
        viFileType,
        viFileSubType,
        viFieldCount
    };

    const std::string& Field(TField f) const { return FFields[f]; }
    void SetField(TField f, const std::string& v) { FFields[f] = v; }
    void Clear();

    const std::string& Comment() const { return FFields[viComment]; }
    const std::string& CompanyName() const { return FFields[viCompanyName]; }
    const std::string& FileDescription() const { return FFields[viFileDescription]; }
    const std::string& FileVersion() const { return FFields[viFileVersion]; }
    const std::string& InternalName() const { return FFields[viInternalName]; }
    const std::string& LegalCopyright() const { return FFields[viLegalCopyright]; }
    const std::string& LegalTradeMarks() const { return FFields[viLegalTradeMarks]; }
    const std::string& OriginalFileName() const { return FFields[viOriginalFileName]; }
    const std::string& PrivateBuild() const { return FFields[viPrivateBuild]; }
    const std::string& ProductName() const { return FFields[viProductName]; }
    const std::string& ProductVersion() const { return FFields[viProductVersion]; }
    const std::string& SpecialBuild() const { return FFields[viSpecialBuild]; }
    const std::string& FileOS() const { return FFields[viFileOS]; }
    const std::string& FileType() const { return FFields[viFileType]; }
    const std::string& FileSubType() const { return FFields[viFileSubType]; }

private:
    std::string FFields[viFieldCount];
};

class TVersionResource : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TVersionResource(rtl::TComponent* owner);

    // Published: the file read (default: this program), the string-table key, the strings read.
    // Setting any of the first three reads the version information again.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& v);
    TLanguage Language() const { return FLanguage; }
    void SetLanguage(TLanguage v);
    TCharacterSet CharacterSet() const { return FCharacterSet; }
    void SetCharacterSet(TCharacterSet v);
    TVersionInfo* VersionInfo() const { return FVersionInfo.get(); }

    // Reloads VersionInfo from FileName; a file without a readable resource gives empty strings.
    void ReadVersionInfo();
    void Loaded() override;

    // Where version resources come from (the system's API unless replaced).
    void SetLoader(TVersionLoader loader) { FLoader = std::move(loader); }

    // Compares two files on disk under Rule.
    static TNewerResult IsFileNewerByName(const std::string& newFile, const std::string& existing,
                                          TOverwriteType rule);
    // Compares a stored version and date (as an archive header keeps them) with a file on disk.
    static TNewerResult IsFileNewer(const std::string& newVersion, const std::string& existing,
                                    TOverwriteType rule, rtl::TDateTime newDate);

private:
    std::string FFileName;
    TLanguage FLanguage = TLanguage::lnUSEnglish;
    TCharacterSet FCharacterSet = TCharacterSet::csMultilingual;
    std::unique_ptr<TVersionInfo> FVersionInfo;
    TVersionLoader FLoader = LoadVersionData;
};

// Compares "."-separated version texts field by field, numerically where both fields are
// numbers and as bytes otherwise: 0 equal, 1 when A is higher, 2 when B is higher.
int CompareVersionStrings(const std::string& a, const std::string& b);

// The program-wide reader: made by the program's start-up (or on first use when missing) and
// freed at its end.
void CreateSharedVersionResource();
void FreeSharedVersionResource();
TVersionResource& SharedVersionResource();

} // namespace bw
