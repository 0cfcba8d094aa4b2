#include "net/cmp_TNetInstallLocation.h"

#include "common/exceptions_Brackwen.h"
#include "common/routines_API.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace bw {

using namespace rtl;

// ---- Errors

namespace {

// WinINet's names for its error codes, in code order.
const std::pair<DWORD, const char*> kErrorNames[] = {
    {6, "ERROR_INVALID_HANDLE"},
    {12001, "ERROR_INTERNET_OUT_OF_HANDLES"},
    {12002, "ERROR_INTERNET_TIMEOUT"},
    {12003, "ERROR_INTERNET_EXTENDED_ERROR"},
    {12004, "ERROR_INTERNET_INTERNAL_ERROR"},
    {12005, "ERROR_INTERNET_INVALID_URL"},
    {12006, "ERROR_INTERNET_UNRECOGNIZED_SCHEME"},
    {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED"},
    {12008, "ERROR_INTERNET_PROTOCOL_NOT_FOUND"},
    {12009, "ERROR_INTERNET_INVALID_OPTION"},
    {12010, "ERROR_INTERNET_BAD_OPTION_LENGTH"},
    {12011, "ERROR_INTERNET_OPTION_NOT_SETTABLE"},
    {12012, "ERROR_INTERNET_SHUTDOWN"},
    {12013, "ERROR_INTERNET_INCORRECT_USER_NAME"},
    {12014, "ERROR_INTERNET_INCORRECT_PASSWORD"},
    {12015, "ERROR_INTERNET_LOGIN_FAILURE"},
    {12016, "ERROR_INTERNET_INVALID_OPERATION"},
    {12017, "ERROR_INTERNET_OPERATION_CANCELLED"},
    {12018, "ERROR_INTERNET_INCORRECT_HANDLE_TYPE"},
    {12019, "ERROR_INTERNET_INCORRECT_HANDLE_STATE"},
    {12020, "ERROR_INTERNET_NOT_PROXY_REQUEST"},
    {12021, "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND"},
    {12022, "ERROR_INTERNET_BAD_REGISTRY_PARAMETER"},
    {12023, "ERROR_INTERNET_NO_DIRECT_ACCESS"},
    {12024, "ERROR_INTERNET_NO_CONTEXT"},
    {12025, "ERROR_INTERNET_NO_CALLBACK"},
    {12026, "ERROR_INTERNET_REQUEST_PENDING"},
    {12027, "ERROR_INTERNET_INCORRECT_FORMAT"},
    {12028, "ERROR_INTERNET_ITEM_NOT_FOUND"},
    {12029, "ERROR_INTERNET_CANNOT_CONNECT"},
    {12030, "ERROR_INTERNET_CONNECTION_ABORTED"},
    {12031, "ERROR_INTERNET_CONNECTION_RESET"},
    {12032, "ERROR_INTERNET_FORCE_RETRY"},
    {12036, "ERROR_INTERNET_HANDLE_EXISTS"},
    // The certificate failures of ipHTTPS.
    {12037, "ERROR_INTERNET_SEC_CERT_DATE_INVALID"},
    {12038, "ERROR_INTERNET_SEC_CERT_CN_INVALID"},
    {12041, "ERROR_INTERNET_MIXED_SECURITY"},
    {12045, "ERROR_INTERNET_INVALID_CA"},
    {12055, "ERROR_INTERNET_SEC_CERT_ERRORS"},
    {12056, "ERROR_INTERNET_SEC_CERT_NO_REV"},
    {12057, "ERROR_INTERNET_SEC_CERT_REV_FAILED"},
    {12110, "ERROR_FTP_TRANSFER_IN_PROGRESS"},
    {12111, "ERROR_FTP_DROPPED"},
    {12130, "ERROR_GOPHER_PROTOCOL_ERROR"},
    {12131, "ERROR_GOPHER_NOT_FILE"},
    {12132, "ERROR_GOPHER_DATA_ERROR"},
    {12133, "ERROR_GOPHER_END_OF_DATA"},
    {12134, "ERROR_GOPHER_INVALID_LOCATOR"},
    {12135, "ERROR_GOPHER_INCORRECT_LOCATOR_TYPE"},
    {12136, "ERROR_GOPHER_NOT_GOPHER_PLUS"},
    {12137, "ERROR_GOPHER_ATTRIBUTE_NOT_FOUND"},
    {12138, "ERROR_GOPHER_UNKNOWN_LOCATOR"},
    {12150, "ERROR_HTTP_HEADER_NOT_FOUND"},
    {12151, "ERROR_HTTP_DOWNLEVEL_SERVER"},
    {12152, "ERROR_HTTP_INVALID_SERVER_RESPONSE"},
    {12153, "ERROR_HTTP_INVALID_HEADER"},
    {12154, "ERROR_HTTP_INVALID_QUERY_REQUEST"},
    {12155, "ERROR_HTTP_HEADER_ALREADY_EXISTS"},
    {12169, "ERROR_INTERNET_SEC_INVALID_CERT"},
    {12170, "ERROR_INTERNET_SEC_CERT_REVOKED"},
};

} // namespace

std::string WinINetErrorName(std::uint32_t code) {
    for (const auto& [number, name] : kErrorNames)
        if (number == code)
            return name;
    return "Unregistered error code";
}

std::string WinINetErrorText(std::uint32_t code) {
    const std::string name = WinINetErrorName(code);
    if (code == ERROR_SUCCESS || name == "Unregistered error code")
        return "";
    // WinINet's words are in its own message table, not the system's; in the user's language.
    wchar_t* words = nullptr;
    const HMODULE wininet = GetModuleHandleW(L"WININET.DLL");
    const DWORD length =
        wininet ? FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 wininet, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr)
                : 0;
    std::string text = length > 0 ? Narrow(words) : std::string();
    LocalFree(words);
    while (!text.empty() &&
           (text.back() == '.' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    return text.empty() ? Format(TranslateMessage("WinINet error %s"), name)
                        : text + " (" + name + ")";
}

std::string ENIL::CompleteMessage(const std::string& format, const std::vector<TFormatArg>& args) {
    // First, before anything else can change it.
    const DWORD error = GetLastError();
    const TCustomNetInstallLocation* current = NetProgram().CurrentLocation;
    std::string message = TranslateNetMessage(format, args) + ".";
    // Only what is known: a WinINet error in words, the server (unless the message names it
    // already), and what the server said.
    const std::string words = WinINetErrorText(error);
    if (!words.empty())
        message += " " + words + ".";
    const std::string host = current ? current->LoginInformation()->Hostname() : std::string();
    if (!host.empty() && message.find(host) == std::string::npos)
        message += Format(TranslateMessage(" Server %s."), host);
    const std::string response = LastResponseText();
    if (!response.empty() && response != "No server response")
        message += Format(TranslateMessage(" Response from server %s"), response);
    return message;
}

std::string TranslateNetMessage(const std::string& format, const std::vector<TFormatArg>& args) {
    return FormatArgs(TranslateMessage(format), args);
}

// ---- WinINet, loaded by name

struct TCustomNetInstallLocation::TWinINet {
    decltype(&::InternetGetLastResponseInfoW) InternetGetLastResponseInfo;
    decltype(&::InternetOpenW) InternetOpen;
    decltype(&::InternetConnectW) InternetConnect;
    decltype(&::FtpSetCurrentDirectoryW) FtpSetCurrentDirectory;
    decltype(&::InternetCloseHandle) InternetCloseHandle;
    decltype(&::InternetQueryDataAvailable) InternetQueryDataAvailable;
    decltype(&::InternetReadFile) InternetReadFile;
    decltype(&::FtpOpenFileW) FtpOpenFile;
    decltype(&::HttpOpenRequestW) HttpOpenRequest;
    decltype(&::HttpSendRequestW) HttpSendRequest;
    decltype(&::HttpQueryInfoW) HttpQueryInfo;
    decltype(&::InternetSetOptionW) InternetSetOption;
};

namespace {

// Resolves Name + "W" (or Name itself for the functions without a character-set variant).
template <class F> void Resolve(HMODULE library, const char* name, bool wide, F& proc) {
    const std::string exported = wide ? std::string(name) + "W" : std::string(name);
    proc = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, exported.c_str())));
    if (!proc)
        throw ENIL_FailLoadDLLProc("Failed to load the procedure %s from WININET.DLL", name);
}

} // namespace

void TCustomNetInstallLocation::LoadWinINet() {
    HMODULE library = LoadLibraryW(L"WININET.DLL");
    if (!library)
        throw ENIL_FailLoadWININET(
            "Failed to load the Wininet.dll. If this is a hybrid installation, you might want to "
            "include the WININET.DLL file in the PresetupFiles property of the TInstall component");
    auto entries = std::make_unique<TWinINet>();
    try {
        Resolve(library, "InternetGetLastResponseInfo", true, entries->InternetGetLastResponseInfo);
        Resolve(library, "InternetOpen", true, entries->InternetOpen);
        Resolve(library, "InternetConnect", true, entries->InternetConnect);
        Resolve(library, "FtpSetCurrentDirectory", true, entries->FtpSetCurrentDirectory);
        Resolve(library, "InternetCloseHandle", false, entries->InternetCloseHandle);
        Resolve(library, "InternetQueryDataAvailable", false, entries->InternetQueryDataAvailable);
        Resolve(library, "InternetReadFile", false, entries->InternetReadFile);
        Resolve(library, "FtpOpenFile", true, entries->FtpOpenFile);
        Resolve(library, "HttpOpenRequest", true, entries->HttpOpenRequest);
        Resolve(library, "HttpSendRequest", true, entries->HttpSendRequest);
        Resolve(library, "HttpQueryInfo", true, entries->HttpQueryInfo);
        Resolve(library, "InternetSetOption", true, entries->InternetSetOption);
    } catch (...) {
        FreeLibrary(library);
        throw;
    }
    FLibrary = library;
    FWinINet = std::move(entries);
    FWinINetLoaded = true;
}

void TCustomNetInstallLocation::UnloadWinINet() {
    if (!FWinINetLoaded)
        return;
    FWinINetLoaded = false;
    FWinINet.reset();
    FreeLibrary(static_cast<HMODULE>(FLibrary));
    FLibrary = nullptr;
}

std::string LastResponseText() {
    const TCustomNetInstallLocation* current = NetProgram().CurrentLocation;
    if (current && current->FWinINetLoaded) {
        // WinINet records only FTP replies, per thread: after an HTTP(S) failure the text is
        // whatever FTP server this thread talked to before, not this server's answer.
        if (current->LoginInformation()->Protocol() != TInternetProtocol::ipFTP)
            return "";
        std::wstring buffer(3000, L'\0');
        DWORD error = 0;
        DWORD length = static_cast<DWORD>(buffer.size());
        if (current->FWinINet->InternetGetLastResponseInfo(&error, buffer.data(), &length)) {
            // Whether the count includes the closing zero differs between implementations.
            buffer.resize(std::min<std::size_t>(length, buffer.size()));
            return Narrow(buffer.c_str());
        }
    }
    return "No server response";
}

// ---- Login settings

const TEnumInfo& EnumInfo(TInternetProtocol) {
    static const TEnumInfo info{"TInternetProtocol", {"ipFTP", "ipHTTP", "ipHTTPS"}};
    return info;
}

TClassInfo& TCustomLoginInformation::StaticClass() {
    static TClassInfo info = DefineClass<TCustomLoginInformation>(
        "TCustomLoginInformation", TPersistent::StaticClass(),
        [](TClassBuilder<TCustomLoginInformation>& b) {
            using T = TCustomLoginInformation;
            b.Property("Anonymous", &T::Anonymous, &T::SetAnonymous, true);
            b.Property("Directory", &T::Directory, &T::SetDirectory, "");
            b.Property("Hostname", &T::Hostname, &T::SetHostname, "");
            b.Property("Password", &T::Password, &T::SetPassword, "");
            b.Property("Port", &T::Port, &T::SetPort, 0);
            b.Property("Protocol", &T::Protocol, &T::SetProtocol, TInternetProtocol::ipHTTP);
            b.Property("Username", &T::Username, &T::SetUsername, "");
        });
    return info;
}

TClassInfo& TLoginInformation::StaticClass() {
    static TClassInfo info =
        DefineClass<TLoginInformation>("TLoginInformation", TCustomLoginInformation::StaticClass(),
                                       [](TClassBuilder<TLoginInformation>&) {});
    return info;
}

bool TCustomLoginInformation::IsFilledIn() const {
    const auto filled = [](const std::string& s) { return !Trim(s).empty(); };
    if (FAnonymous)
        return filled(FHostname);
    return filled(FHostname) || filled(FPassword) || filled(FUsername);
}

// ---- Locations

namespace {

// The path on the server: "/" for none, otherwise the text with slashes for backslashes.
std::string ServerPath(const std::string& text) {
    if (Trim(text).empty())
        return "/";
    std::string path = text;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

const DWORD kBlockSize = 8192;

// The local file a download writes to.
class TLocalFile {
public:
    TLocalFile(const std::string& owner, const std::string& path) : FOwner(owner), FPath(path) {
        FHandle = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (FHandle == INVALID_HANDLE_VALUE)
            throw ENIL_WriteDestFile("%s could not create the local dest file %s", owner, path);
    }
    ~TLocalFile() { CloseHandle(FHandle); }
    TLocalFile(const TLocalFile&) = delete;
    TLocalFile& operator=(const TLocalFile&) = delete;

    void Write(const std::uint8_t* data, DWORD size) {
        DWORD written = 0;
        if (!WriteFile(FHandle, data, size, &written, nullptr) || written != size)
            throw ENIL_WriteDestFile("%s could not write to the local dest file %s", FOwner, FPath);
    }

private:
    std::string FOwner;
    std::string FPath;
    HANDLE FHandle;
};

} // namespace

TClassInfo& TCustomNetInstallLocation::StaticClass() {
    static TClassInfo info = DefineClass<TCustomNetInstallLocation>(
        "TCustomNetInstallLocation", TComponent::StaticClass(),
        [](TClassBuilder<TCustomNetInstallLocation>&) {});
    return info;
}

TClassInfo& TNetLocation::StaticClass() {
    static TClassInfo info = DefineClass<TNetLocation>(
        "TNetLocation", TCustomNetInstallLocation::StaticClass(),
        [](TClassBuilder<TNetLocation>& b) {
            b.Property("LoginInformation", &TNetLocation::LoginInformation, nullptr);
            b.Property("TimeoutSeconds", &TNetLocation::TimeoutSeconds,
                       &TNetLocation::SetTimeoutSeconds, 30);
        });
    return info;
}

TCustomNetInstallLocation::TCustomNetInstallLocation(TComponent* owner)
    : TComponent(owner), FLoginInformation(std::make_unique<TLoginInformation>(this)) {
    NetProgram().Locations.Add(this);
}

TCustomNetInstallLocation::~TCustomNetInstallLocation() {
    TNetProgram& program = NetProgram();
    if (program.CurrentLocation == this)
        program.CurrentLocation = nullptr;
    if (program.InstallLocation == this)
        program.InstallLocation = nullptr;
    program.Locations.Remove(this);
    Disconnect();
    UnloadWinINet();
}

void TCustomNetInstallLocation::SetLoginInformation(const TCustomLoginInformation& v) {
    FLoginInformation->Assign(v);
}

void TCustomNetInstallLocation::Connect() {
    NetProgram().CurrentLocation = this;
    if (!FWinINetLoaded)
        LoadWinINet();
    const TLoginInformation& login = *FLoginInformation;
    if (!FSession) {
        FSession = FWinINet->InternetOpen(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (!FSession)
            throw ENIL_OpenSession("Cannot open internet connection");
        SetTimeouts(FSession);
    }
    if (!FConnection) {
        if (OnBeforeConnect)
            OnBeforeConnect(this);
        const bool ftp = login.Protocol() == TInternetProtocol::ipFTP;
        // An anonymous FTP login passes no names (WinINet logs in as "anonymous"); an anonymous
        // HTTP login passes empty ones.
        std::wstring user, password;
        const wchar_t* userArg = ftp ? nullptr : L"";
        const wchar_t* passwordArg = userArg;
        if (!login.Anonymous()) {
            user = Widen(login.Username());
            password = Widen(login.Password());
            userArg = user.c_str();
            passwordArg = password.c_str();
        }
        const INTERNET_PORT port = login.Port() != 0 ? login.Port()
                                   : login.Protocol() == TInternetProtocol::ipHTTPS
                                       ? INTERNET_DEFAULT_HTTPS_PORT
                                       : INTERNET_INVALID_PORT_NUMBER; // the protocol's default
        FConnection = FWinINet->InternetConnect(
            FSession, Widen(login.Hostname()).c_str(), port, userArg, passwordArg,
            ftp ? INTERNET_SERVICE_FTP : INTERNET_SERVICE_HTTP, 0, 0);
        if (!FConnection)
            throw ENIL_OpenService("Cannot connect to host %s", login.Hostname());
        if (OnAfterConnect)
            OnAfterConnect(this);
    }
    if (login.Protocol() == TInternetProtocol::ipFTP) {
        const std::string path = ServerPath(login.Directory());
        if (!FWinINet->FtpSetCurrentDirectory(FConnection, Widen(path).c_str()))
            throw ENIL_FTPSetDir("Cannot set directory on server to %s", path);
    }
}

void TCustomNetInstallLocation::Download(const std::string& remoteName,
                                         const std::string& localFile, std::uint64_t maxSize) {
    Connect();
    FLocalFile = localFile;
    FRemoteFile = remoteName;
    if (OnBeforeDownload)
        OnBeforeDownload(this);
    const TLoginInformation& login = *FLoginInformation;
    if (login.Protocol() == TInternetProtocol::ipFTP) {
        HINTERNET file = FWinINet->FtpOpenFile(FConnection, Widen(remoteName).c_str(), GENERIC_READ,
                                               FTP_TRANSFER_TYPE_BINARY, 0x80000000);
        if (!file)
            throw ENIL_FTPOpenFile("Cannot open file %s on server", remoteName);
        try {
            ReceiveFile(file, maxSize);
        } catch (...) {
            FWinINet->InternetCloseHandle(file);
            throw;
        }
        CloseRemoteFile(file);
    } else {
        std::string directory = login.Directory();
        if (!Trim(directory).empty() && directory.back() != '\\')
            directory += '\\';
        HINTERNET request = SendHTTPRequest(Widen(ServerPath(directory) + remoteName));
        try {
            CheckHTTPStatus(request);
            ReceiveFile(request, maxSize);
        } catch (...) {
            FWinINet->InternetCloseHandle(request);
            throw;
        }
        CloseRemoteFile(request);
    }
    if (OnAfterDownload)
        OnAfterDownload(this, NetProgram().NetAbort);
}

bool TCustomNetInstallLocation::TimedOut(unsigned long long since) const {
    // WinINet implementations name an expired limit differently (a timeout, an aborted
    // connection): a call that failed after the limit has run out ran into it.
    return GetTickCount64() - since >= static_cast<ULONGLONG>(FTimeoutSeconds) * 1000 - 100;
}

void TCustomNetInstallLocation::SetTimeouts(HINTERNET handle) {
    // A server that stalls must not hold the installation forever.
    DWORD milliseconds = static_cast<DWORD>(FTimeoutSeconds) * 1000;
    for (const DWORD option :
         {DWORD(INTERNET_OPTION_CONNECT_TIMEOUT), DWORD(INTERNET_OPTION_SEND_TIMEOUT),
          DWORD(INTERNET_OPTION_RECEIVE_TIMEOUT), DWORD(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT)})
        FWinINet->InternetSetOption(handle, option, &milliseconds, sizeof milliseconds);
}

TCustomNetInstallLocation::HINTERNET
TCustomNetInstallLocation::SendHTTPRequest(std::wstring object) {
    const TLoginInformation& login = *FLoginInformation;
    const std::string& host = login.Hostname();
    const wchar_t* acceptTypes[] = {nullptr};
    // Redirects are followed here, so that a loop ends.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT |
                  INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (login.Protocol() == TInternetProtocol::ipHTTPS)
        flags |= INTERNET_FLAG_SECURE;
    for (int redirects = 0;; ++redirects) {
        HINTERNET request = FWinINet->HttpOpenRequest(FConnection, L"GET", object.c_str(), nullptr,
                                                      nullptr, acceptTypes, flags, 0);
        if (!request)
            throw ENIL_HTTPOpenFile("Cannot open file %s on server", FRemoteFile);
        SetTimeouts(request);
        static const wchar_t kHeaders[] = L"Accept: */*\r\n\r\n";
        const ULONGLONG sent = GetTickCount64();
        if (!FWinINet->HttpSendRequest(request, kHeaders, DWORD(std::size(kHeaders) - 1), nullptr,
                                       0)) {
            const DWORD error = TimedOut(sent) ? DWORD(ERROR_INTERNET_TIMEOUT) : GetLastError();
            FWinINet->InternetCloseHandle(request);
            SetLastError(error);
            if (error == ERROR_INTERNET_TIMEOUT)
                throw ENIL_HTTPSendRequest(
                    "The server %s did not answer the request for file %s within %d seconds", host,
                    FRemoteFile, FTimeoutSeconds);
            throw ENIL_HTTPSendRequest("Cannot send request for file %s to the server",
                                       FRemoteFile);
        }
        DWORD status = 0;
        DWORD size = sizeof status;
        FWinINet->HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                &size, nullptr);
        if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
            return request;
        std::array<wchar_t, 2048> location{};
        DWORD locationSize = sizeof location - sizeof(wchar_t);
        const bool named = FWinINet->HttpQueryInfo(request, HTTP_QUERY_LOCATION, location.data(),
                                                   &locationSize, nullptr);
        FWinINet->InternetCloseHandle(request);
        SetLastError(ERROR_SUCCESS);
        if (!named)
            throw ENIL_HTTP("The server %s answered %d to the request for file %s without saying "
                            "where the file is",
                            host, static_cast<int>(status), FRemoteFile);
        if (redirects == MaxRedirects)
            throw ENIL_HTTP("The server %s redirected the request for file %s more than %d times",
                            host, FRemoteFile, MaxRedirects);
        // Within this server only: a path, or a URL that names this server.
        std::wstring target = location.data();
        for (const wchar_t* scheme : {L"http://", L"https://"})
            if (target.compare(0, wcslen(scheme), scheme) == 0) {
                const std::size_t slash = target.find(L'/', wcslen(scheme));
                const std::wstring authority =
                    target.substr(wcslen(scheme), slash - wcslen(scheme));
                if (_wcsicmp(authority.c_str(), Widen(host).c_str()) != 0 &&
                    _wcsnicmp(authority.c_str(), (Widen(host) + L":").c_str(),
                              Widen(host).size() + 1) != 0)
                    throw ENIL_HTTP("The server %s redirected the request for file %s to "
                                    "another server: %s",
                                    host, FRemoteFile, Narrow(target));
                target = slash == std::wstring::npos ? L"/" : target.substr(slash);
            }
        if (target.empty() || target.front() != L'/')
            throw ENIL_HTTP("The server %s redirected the request for file %s to %s, which is "
                            "not a path on the server",
                            host, FRemoteFile, Narrow(location.data()));
        object = target;
    }
}

void TCustomNetInstallLocation::CloseRemoteFile(HINTERNET file) {
    if (!FWinINet->InternetCloseHandle(file))
        throw ENIL_FTPCloseFile("Cannot close the file %s on the server", FRemoteFile);
}

void TCustomNetInstallLocation::CheckHTTPStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!FWinINet->HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                 &size, nullptr))
        throw ENIL_FailDataQuery("Could not query file %s on server", FRemoteFile);
    if (status >= 200 && status <= 299)
        return;
    std::array<wchar_t, 256> text{};
    DWORD textSize = sizeof text - sizeof(wchar_t);
    FWinINet->HttpQueryInfo(request, HTTP_QUERY_STATUS_TEXT, text.data(), &textSize, nullptr);
    // The failure is the server's answer, not a WinINet error: no stale code is to be named.
    SetLastError(ERROR_SUCCESS);
    if (status == 404 || status == 410)
        throw ENIL_FileNotFound("Could not find the file %s on the server", FRemoteFile);
    if (status == 0)
        throw ENIL_HTTP("The server %s sent no answer to the request for file %s",
                        FLoginInformation->Hostname(), FRemoteFile);
    throw ENIL_HTTP("The server answered %d %s to the request for file %s", status,
                    Narrow(text.data()), FRemoteFile);
}

std::uint64_t TCustomNetInstallLocation::QueryFileSize(HINTERNET file) {
    if (FLoginInformation->Protocol() == TInternetProtocol::ipFTP) {
        DWORD available = 0;
        if (!FWinINet->InternetQueryDataAvailable(file, &available, 0, 0))
            throw ENIL_FailDataQuery("Could not query file %s on server", FRemoteFile);
        return available;
    }
    std::array<wchar_t, 33> text{};
    DWORD size = sizeof text;
    if (!FWinINet->HttpQueryInfo(file, HTTP_QUERY_CONTENT_LENGTH, text.data(), &size, nullptr) &&
        GetLastError() != ERROR_HTTP_HEADER_NOT_FOUND)
        throw ENIL_FailDataQuery("Could not query file %s on server", FRemoteFile);
    text.back() = L'\0';
    std::int64_t length = 0;
    return TryStrToInt64(Narrow(text.data()), length) && length > 0
               ? static_cast<std::uint64_t>(length)
               : 0;
}

void TCustomNetInstallLocation::ReceiveFile(HINTERNET file, std::uint64_t maxSize) {
    const std::uint64_t size = QueryFileSize(file);
    TLocalFile local(Name(), FLocalFile);
    std::array<std::uint8_t, kBlockSize> block;
    DWORD bytes = 0;
    const auto read = [&] {
        const ULONGLONG asked = GetTickCount64();
        if (FWinINet->InternetReadFile(file, block.data(), kBlockSize, &bytes))
            return;
        if (TimedOut(asked))
            SetLastError(ERROR_INTERNET_TIMEOUT);
        if (GetLastError() == ERROR_INTERNET_TIMEOUT)
            throw ENIL_ReadFile("The server %s sent nothing for %d seconds while the file %s was "
                                "being received",
                                FLoginInformation->Hostname(), FTimeoutSeconds, FRemoteFile);
        throw ENIL_ReadFile("Could not read from file %s on the server", FRemoteFile);
    };
    // The length the server announced, or else the most the caller expects.
    const std::uint64_t limit = size > 0 ? size : maxSize;
    TNetProgram& program = NetProgram();
    std::uint64_t total = 0;
    read();
    while (bytes > 0) {
        if (limit > 0 && total + bytes > limit) {
            SetLastError(ERROR_SUCCESS);
            throw ENIL_ReadFile("The file %s on the server is longer than the %d bytes expected "
                                "of it",
                                FRemoteFile, limit);
        }
        total += bytes;
        if (OnDataReceived)
            OnDataReceived(this, FRemoteFile, bytes, total, size, block.data());
        if (DataHook)
            DataHook(this, FRemoteFile, bytes, total, size, block.data());
        if (program.ProcessMessages)
            program.ProcessMessages();
        if (program.NetAbort)
            return;
        local.Write(block.data(), bytes);
        read();
    }
    if (total == 0)
        throw ENIL_FileNotFound("Could not find the file %s on the server", FRemoteFile);
    // An HTTP server announces the length; a connection that ends before it is a failure, not a
    // complete file. (An FTP server announces none.)
    if (FLoginInformation->Protocol() != TInternetProtocol::ipFTP && size > 0 && total < size) {
        SetLastError(ERROR_SUCCESS);
        throw ENIL_ReadFile("The file %s on the server ended after %d of its %d bytes", FRemoteFile,
                            total, size);
    }
}

void TCustomNetInstallLocation::Disconnect() {
    if (!FWinINetLoaded)
        return;
    if (FConnection && FWinINet->InternetCloseHandle(FConnection))
        FConnection = nullptr;
    if (FSession && FWinINet->InternetCloseHandle(FSession))
        FSession = nullptr;
}

// ---- The program's objects

void TCustomNetInstallLocationList::Add(TCustomNetInstallLocation* location) {
    if (!location)
        throw IENetList("Cannot add a blank location to the global net location list");
    FItems.push_back(location);
}

void TCustomNetInstallLocationList::Remove(TCustomNetInstallLocation* location) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (*it == location) {
            FItems.erase(it);
            return;
        }
}

namespace {
TNetProgram* CurrentNetProgram = nullptr;
}

TNetProgram::TNetProgram() {
    if (CurrentNetProgram)
        throw Exception("The program's net objects exist already");
    CurrentNetProgram = this;
}

TNetProgram::~TNetProgram() {
    CurrentNetProgram = nullptr;
}

TNetProgram& NetProgram() {
    if (!CurrentNetProgram)
        throw Exception("The program's net objects have not been created");
    return *CurrentNetProgram;
}

void RegisterNetClasses() {
    RegisterClassInfo(TNetLocation::StaticClass());
}

} // namespace bw
