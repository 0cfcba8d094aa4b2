// Net install locations fetch a file from an FTP, HTTP or HTTPS server into a local file. Install
// objects whose archive comes from the internet name a location and check its login settings; the
// location talks to the server through WinINet, which it loads by name at the first download, so
// that the program starts on machines without it.
//
// The program-wide objects (the list of every location, the location that connected last, the
// installation's location, the abort flag and the hook that lets user-interface messages run
// during a download) live in one TNetProgram that the program's start-up creates before any
// component and destroys after the last.
#pragma once

#include "rtl/ClassBuilder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bw {

class TCustomNetInstallLocation;

// ipHTTPS fetches over TLS (on port 443 unless the login names another) and refuses a
// certificate that the machine does not trust.
enum class TInternetProtocol { ipFTP, ipHTTP, ipHTTPS };
const rtl::TEnumInfo& EnumInfo(TInternetProtocol);

// ---- Errors

// A failure talking to the server. The message is completed with the thread's last WinINet error
// in words, the server of the location that connected last and the server's last response:
// "<text>. <words> (<name>). Server <host>. Response from server <response>", each part only
// when it is known.
class ENIL : public rtl::Exception {
public:
    template <class... Args>
    explicit ENIL(const std::string& format, const Args&... args)
        : rtl::Exception(CompleteMessage(format, {rtl::ToFormatArg(args)...})) {}

private:
    static std::string CompleteMessage(const std::string& format,
                                       const std::vector<rtl::TFormatArg>& args);
};

#define BW_DECLARE_ENIL(Name, Parent)                                                              \
    class Name : public Parent {                                                                   \
    public:                                                                                        \
        using Parent::Parent;                                                                      \
    }

BW_DECLARE_ENIL(ENIL_OpenSession, ENIL);
BW_DECLARE_ENIL(ENIL_OpenService, ENIL);
BW_DECLARE_ENIL(ENIL_FailDataQuery, ENIL);
BW_DECLARE_ENIL(ENIL_ReadFile, ENIL);
BW_DECLARE_ENIL(ENIL_FileNotFound, ENIL);
BW_DECLARE_ENIL(ENIL_FTP, ENIL);
BW_DECLARE_ENIL(ENIL_FTPSetDir, ENIL_FTP);
BW_DECLARE_ENIL(ENIL_FTPOpenFile, ENIL_FTP);
BW_DECLARE_ENIL(ENIL_FTPCloseFile, ENIL_FTP);
BW_DECLARE_ENIL(ENIL_HTTP, ENIL);
BW_DECLARE_ENIL(ENIL_HTTPOpenFile, ENIL_HTTP);
BW_DECLARE_ENIL(ENIL_HTTPSendRequest, ENIL_HTTP);
BW_DECLARE_ENIL(IENetList, ENIL);

// Failures on this machine rather than on the server derive directly from the general error:
// their messages carry no server details.
std::string TranslateNetMessage(const std::string& format,
                                const std::vector<rtl::TFormatArg>& args);

#define BW_DECLARE_ENIL_LOCAL(Name)                                                                \
    class Name : public rtl::Exception {                                                           \
    public:                                                                                        \
        template <class... Args>                                                                   \
        explicit Name(const std::string& format, const Args&... args)                              \
            : rtl::Exception(TranslateNetMessage(format, {rtl::ToFormatArg(args)...})) {}          \
    }

BW_DECLARE_ENIL_LOCAL(ENIL_WriteDestFile);
BW_DECLARE_ENIL_LOCAL(ENIL_FailLoadWININET);
BW_DECLARE_ENIL_LOCAL(ENIL_FailLoadDLLProc);

#undef BW_DECLARE_ENIL_LOCAL
#undef BW_DECLARE_ENIL

// The name under which WinINet publishes Code; "Unregistered error code" for codes it does not
// name.
std::string WinINetErrorName(std::uint32_t code);

// The WinINet error Code in words, from WinINet's message table, with its name: "The request has
// timed out (ERROR_INTERNET_TIMEOUT)"; "WinINet error <name>" where the table has no words; empty
// for a code WinINet does not name.
std::string WinINetErrorText(std::uint32_t code);

// The last reply of the FTP server WinINet talked to on this thread, for an FTP location; empty
// for an HTTP(S) location (its answer is the status the messages name); "No server response"
// before WinINet is loaded.
std::string LastResponseText();

// ---- Login settings

// Where and how a location logs in. Assigning one to another copies the seven settings; each
// keeps its own location.
class TCustomLoginInformation : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    explicit TCustomLoginInformation(TCustomNetInstallLocation* location) : FLocation(location) {}

    // Published.
    bool Anonymous() const { return FAnonymous; }
    void SetAnonymous(bool v) { FAnonymous = v; }
    // The directory on the server; backslashes stand for slashes.
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& v) { FDirectory = v; }
    const std::string& Hostname() const { return FHostname; }
    void SetHostname(const std::string& v) { FHostname = v; }
    const std::string& Password() const { return FPassword; }
    void SetPassword(const std::string& v) { FPassword = v; }
    // The server's port; 0 means the protocol's own (21, 80, 443).
    std::uint16_t Port() const { return FPort; }
    void SetPort(std::uint16_t v) { FPort = v; }
    TInternetProtocol Protocol() const { return FProtocol; }
    void SetProtocol(TInternetProtocol v) { FProtocol = v; }
    const std::string& Username() const { return FUsername; }
    void SetUsername(const std::string& v) { FUsername = v; }

    TCustomNetInstallLocation* Location() const { return FLocation; }

    // Enough to log in: a host name for an anonymous login; for a named login at least one of
    // host name, user name and password (blank = empty after trimming).
    bool IsFilledIn() const;

private:
    TCustomNetInstallLocation* FLocation;
    bool FAnonymous = true;
    std::string FDirectory;
    std::string FHostname;
    std::string FPassword;
    std::uint16_t FPort = 0;
    TInternetProtocol FProtocol = TInternetProtocol::ipHTTP;
    std::string FUsername;
};

class TLoginInformation : public TCustomLoginInformation {
public:
    RTL_DECLARE_CLASS()
    using TCustomLoginInformation::TCustomLoginInformation;
};

// ---- Locations

// One block of a download. FileName is the remote file; Bytes the size of this block;
// TotalBytes the bytes received so far, this block included; FileSize the size the server
// announced, 0 when it announced none.
using TDataReceivedEvent = std::function<void(
    TCustomNetInstallLocation* sender, const std::string& fileName, std::uint32_t bytes,
    std::uint64_t totalBytes, std::uint64_t fileSize, const std::uint8_t* buffer)>;
using TNetNotifyEvent = std::function<void(TCustomNetInstallLocation* sender)>;
using TAfterDownloadEvent = std::function<void(TCustomNetInstallLocation* sender, bool aborted)>;

class TCustomNetInstallLocation : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    // Joins the program's list of locations.
    explicit TCustomNetInstallLocation(rtl::TComponent* owner);
    // Disconnects, unloads WinINet and leaves the list; stops being the current or the
    // installation's location.
    ~TCustomNetInstallLocation() override;

    TLoginInformation* LoginInformation() const { return FLoginInformation.get(); }

    TAfterDownloadEvent OnAfterDownload;
    TNetNotifyEvent OnAfterConnect;
    TNetNotifyEvent OnBeforeDownload;
    TNetNotifyEvent OnBeforeConnect;
    TDataReceivedEvent OnDataReceived;
    // Set by the install object that fetches its archive through this location, for the length
    // of that download.
    TDataReceivedEvent DataHook;

    // Operations that descendants change, in slot order.
    // Loads WININET.DLL and resolves its entry points; ENIL_FailLoadWININET, ENIL_FailLoadDLLProc.
    virtual void LoadWinINet();
    // Copies the given settings.
    virtual void SetLoginInformation(const TCustomLoginInformation& v);
    // Becomes the current location, opens the session and the connection when they are not open
    // yet, and with FTP changes to the server directory each time.
    virtual void Connect();
    // Fetches RemoteName from the server directory into LocalFile (created or replaced).
    // Connects when needed. When the program's abort flag is seen between two blocks the download
    // stops without error, the local file keeping what was written, and the caller checks the
    // flag. A failure leaves the session and connection open. MaxSize (0: none) is the most the
    // caller expects: a file the server sends without its length cannot grow past it. An HTTP
    // server may redirect the request within itself, at most MaxRedirects times.
    virtual void Download(const std::string& remoteName, const std::string& localFile,
                          std::uint64_t maxSize = 0);

    // Seconds that connecting, sending a request and each wait for data may take before the
    // download fails (at least 1); set before the session opens. TNetLocation publishes it.
    int TimeoutSeconds() const { return FTimeoutSeconds; }
    void SetTimeoutSeconds(int v) { FTimeoutSeconds = std::max(v, 1); }
    static constexpr int MaxRedirects = 10;

    // Closes the connection, then the session; a handle whose close fails is kept.
    void Disconnect();

    bool WinINetLoaded() const { return FWinINetLoaded; }
    bool Connected() const { return FConnection != nullptr; }
    const std::string& LocalFile() const { return FLocalFile; }
    const std::string& RemoteFile() const { return FRemoteFile; }

private:
    friend std::string LastResponseText();
    struct TWinINet; // the resolved entry points
    using HINTERNET = void*;

    void ReceiveFile(HINTERNET file, std::uint64_t maxSize);
    // The time limits of TimeoutSeconds on a session or a request.
    void SetTimeouts(HINTERNET handle);
    // A call begun at Since (GetTickCount64) ran for the whole time limit.
    bool TimedOut(unsigned long long since) const;
    // Opens and sends the GET request for Object, following the server's redirects within
    // itself; the request of the final answer.
    HINTERNET SendHTTPRequest(std::wstring object);
    std::uint64_t QueryFileSize(HINTERNET file);
    // Judges the status of an HTTP answer before anything is written locally.
    void CheckHTTPStatus(HINTERNET request);
    void CloseRemoteFile(HINTERNET file);
    void UnloadWinINet();

    bool FWinINetLoaded = false;
    std::string FLocalFile;
    void* FLibrary = nullptr;
    HINTERNET FSession = nullptr;
    HINTERNET FConnection = nullptr;
    std::string FRemoteFile;
    int FTimeoutSeconds = 30;
    std::unique_ptr<TWinINet> FWinINet;
    std::unique_ptr<TLoginInformation> FLoginInformation;
};

// The location that projects place: it publishes its login settings.
class TNetLocation : public TCustomNetInstallLocation {
public:
    RTL_DECLARE_CLASS()
    using TCustomNetInstallLocation::TCustomNetInstallLocation;
};

// Every location of the program, in creation order.
class TCustomNetInstallLocationList {
public:
    // IENetList for none.
    void Add(TCustomNetInstallLocation* location);
    void Remove(TCustomNetInstallLocation* location);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCustomNetInstallLocation* Items(int index) const {
        return FItems.at(static_cast<std::size_t>(index));
    }

private:
    std::vector<TCustomNetInstallLocation*> FItems;
};

// The net objects that live as long as the program. The start-up creates one before any
// component exists and destroys it after the last; there is one at a time.
class TNetProgram {
public:
    TNetProgram();
    ~TNetProgram();
    TNetProgram(const TNetProgram&) = delete;
    TNetProgram& operator=(const TNetProgram&) = delete;

    TCustomNetInstallLocationList Locations;
    // The location that ran Connect last: error messages name its server.
    TCustomNetInstallLocation* CurrentLocation = nullptr;
    // The location the installation engine names, for install objects that name none.
    TCustomNetInstallLocation* InstallLocation = nullptr;
    // Set by the Cancel button of the copy-progress page; a download stops at its next block.
    bool NetAbort = false;
    // Lets pending user-interface messages run; called after each block of a download.
    std::function<void()> ProcessMessages;
};

// The program's net objects; fails when the start-up has not created them.
TNetProgram& NetProgram();

// Registers the net location classes for the project format.
void RegisterNetClasses();

} // namespace bw
