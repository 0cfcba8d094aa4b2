// The engine's persistent sub-objects: what is installed (company, product, version) and the
// author's build settings. Both are stored with the project and copied by Assign.
#pragma once

#include "rtl/ClassBuilder.h"

namespace bw {

// The installed software. ProductName names the uninstall key; all three may name registry keys.
class TInstallInformation : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    const std::string& CompanyName() const { return FCompanyName; }
    void SetCompanyName(const std::string& v) { FCompanyName = v; }
    const std::string& ProductName() const { return FProductName; }
    void SetProductName(const std::string& v) { FProductName = v; }
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& v) { FVersion = v; }

private:
    std::string FCompanyName = "My Company";
    std::string FProductName = "My product";
    std::string FVersion = "1.0";
};

// Build settings kept with the project for the author's tools; the build itself takes its
// directory from "BUILD.INF".
class TBuildInfo : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    const std::string& AppName() const { return FAppName; }
    void SetAppName(const std::string& v) { FAppName = v; }
    const std::string& AppURL() const { return FAppURL; }
    void SetAppURL(const std::string& v) { FAppURL = v; }
    const std::string& BuildDirectory() const { return FBuildDirectory; }
    void SetBuildDirectory(const std::string& v) { FBuildDirectory = v; }
    const std::string& CredentialsFile() const { return FCredentialsFile; }
    void SetCredentialsFile(const std::string& v) { FCredentialsFile = v; }
    const std::string& OCXName() const { return FOCXName; }
    void SetOCXName(const std::string& v) { FOCXName = v; }
    const std::string& PrivateKeyFile() const { return FPrivateKeyFile; }
    void SetPrivateKeyFile(const std::string& v) { FPrivateKeyFile = v; }
    bool SignCode() const { return FSignCode; }
    void SetSignCode(bool v) { FSignCode = v; }
    const std::string& URLPath() const { return FURLPath; }
    void SetURLPath(const std::string& v) { FURLPath = v; }

private:
    std::string FAppName;
    std::string FAppURL;
    std::string FBuildDirectory = "c:\\build";
    std::string FCredentialsFile;
    std::string FOCXName = "bwsetup";
    std::string FPrivateKeyFile;
    bool FSignCode = false;
    std::string FURLPath;
};

} // namespace bw
