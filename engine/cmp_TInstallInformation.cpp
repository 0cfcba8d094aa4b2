#include "engine/cmp_TInstallInformation.h"

namespace bw {

using namespace rtl;

TClassInfo& TInstallInformation::StaticClass() {
    static TClassInfo info = DefineClass<TInstallInformation>(
        "TInstallInformation", TPersistent::StaticClass(),
        [](TClassBuilder<TInstallInformation>& b) {
            b.Property("CompanyName", &TInstallInformation::CompanyName,
                       &TInstallInformation::SetCompanyName, "My Company");
            b.Property("ProductName", &TInstallInformation::ProductName,
                       &TInstallInformation::SetProductName, "My product");
            b.Property("Version", &TInstallInformation::Version, &TInstallInformation::SetVersion,
                       "1.0");
        });
    return info;
}

TClassInfo& TBuildInfo::StaticClass() {
    static TClassInfo info = DefineClass<TBuildInfo>(
        "TBuildInfo", TPersistent::StaticClass(), [](TClassBuilder<TBuildInfo>& b) {
            b.Property("AppName", &TBuildInfo::AppName, &TBuildInfo::SetAppName, "");
            b.Property("AppURL", &TBuildInfo::AppURL, &TBuildInfo::SetAppURL, "");
            b.Property("BuildDirectory", &TBuildInfo::BuildDirectory,
                       &TBuildInfo::SetBuildDirectory, "c:\\build");
            b.Property("CredentialsFile", &TBuildInfo::CredentialsFile,
                       &TBuildInfo::SetCredentialsFile, "");
            b.Property("OCXName", &TBuildInfo::OCXName, &TBuildInfo::SetOCXName, "bwsetup");
            b.Property("PrivateKeyFile", &TBuildInfo::PrivateKeyFile,
                       &TBuildInfo::SetPrivateKeyFile, "");
            b.Property("SignCode", &TBuildInfo::SignCode, &TBuildInfo::SetSignCode, false);
            b.Property("URLPath", &TBuildInfo::URLPath, &TBuildInfo::SetURLPath, "");
        });
    return info;
}

} // namespace bw
