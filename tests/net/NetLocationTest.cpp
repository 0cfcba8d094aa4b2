// Net locations against real servers on 127.0.0.1 (tests/net/servers.py, started by the CTest
// fixture) through the real WinINet under Wine. The served payloads lie in BW_NET_TEST_DIR.
#include "net/cmp_TNetInstallLocation.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>

namespace {

using namespace bw;

// The tests' work directory (a Linux path from CTest) as Wine's drive Z: sees it.
std::string WorkDir() {
    const char* dir = std::getenv("BW_NET_TEST_DIR");
    if (!dir)
        throw std::runtime_error("BW_NET_TEST_DIR is not set: run the tests through CTest");
    std::string path = std::string("Z:") + dir;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The port of the test server for Protocol, as the servers wrote them to WorkDir()\ports.
std::uint16_t ServerPort(TInternetProtocol protocol) {
    static const char* const names[] = {"FTP", "HTTP", "HTTPS"};
    const std::string wanted = std::string(names[static_cast<int>(protocol)]) + "=";
    std::istringstream lines(ReadAll(WorkDir() + "\\ports"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(wanted, 0) == 0)
            return static_cast<std::uint16_t>(std::stoi(line.substr(wanted.size())));
    throw std::runtime_error("the test servers wrote no port for " + wanted);
}

// A location's login at the test server of Protocol.
void AtTestServer(TLoginInformation& login, TInternetProtocol protocol) {
    login.SetProtocol(protocol);
    login.SetHostname("127.0.0.1");
    login.SetPort(ServerPort(protocol));
}

void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// What an ENIL error says about a failure: Error is the WinINet error in words, empty for none.
// Only what is known is said: no unknown error code, server or response.
std::string Completed(const std::string& text, const std::string& error, const std::string& server,
                      const std::string& response) {
    std::string message = text + ".";
    if (!error.empty())
        message += " " + error + ".";
    if (!server.empty())
        message += " Server " + server + ".";
    if (!response.empty() && response != "No server response")
        message += " Response from server " + response;
    return message;
}

struct TBlock {
    std::string FileName;
    std::uint32_t Bytes;
    std::uint64_t Total;
    std::uint64_t Size;
};

class NetLocation : public ::testing::Test {
protected:
    void SetUp() override {
        location->SetName("Mirror");
        local = Work + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                ".download";
        DeleteFileA(local.c_str());
        location->OnDataReceived =
            [this](TCustomNetInstallLocation* sender, const std::string& name, std::uint32_t bytes,
                   std::uint64_t total, std::uint64_t size, const std::uint8_t*) {
                EXPECT_EQ(sender, location.get());
                blocks.push_back({name, bytes, total, size});
            };
    }

    void Use(TInternetProtocol protocol, const std::string& directory = "") {
        TLoginInformation* login = location->LoginInformation();
        AtTestServer(*login, protocol);
        login->SetDirectory(directory);
    }

    // Downloads Remote into the test's local file; the message of the failure, or empty.
    template <class E = ENIL> std::string Failure(const std::string& remote) {
        try {
            location->Download(remote, local);
        } catch (const E& e) {
            return e.Message();
        }
        return "";
    }

    const std::string Work = WorkDir();
    const std::string Payload = ReadAll(Work + "\\payload.bin");
    TNetProgram program;
    std::unique_ptr<TNetLocation> location = std::make_unique<TNetLocation>(nullptr);
    std::string local;
    std::vector<TBlock> blocks;
};

// ---- Without servers

TEST(WinINetErrorName, NamesEveryPublishedCodeAndOnlyThose) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {6, "ERROR_INVALID_HANDLE"},
        {12001, "ERROR_INTERNET_OUT_OF_HANDLES"},
        {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED"},
        {12029, "ERROR_INTERNET_CANNOT_CONNECT"},
        {12031, "ERROR_INTERNET_CONNECTION_RESET"},
        {12032, "ERROR_INTERNET_FORCE_RETRY"},
        {12036, "ERROR_INTERNET_HANDLE_EXISTS"},
        {12041, "ERROR_INTERNET_MIXED_SECURITY"},
        {12045, "ERROR_INTERNET_INVALID_CA"},
        {12110, "ERROR_FTP_TRANSFER_IN_PROGRESS"},
        {12111, "ERROR_FTP_DROPPED"},
        {12130, "ERROR_GOPHER_PROTOCOL_ERROR"},
        {12138, "ERROR_GOPHER_UNKNOWN_LOCATOR"},
        {12150, "ERROR_HTTP_HEADER_NOT_FOUND"},
        {12155, "ERROR_HTTP_HEADER_ALREADY_EXISTS"},
        {0, "Unregistered error code"},
        {5, "Unregistered error code"},
        {12000, "Unregistered error code"},
        {12033, "Unregistered error code"},
        {12112, "Unregistered error code"},
        {12139, "Unregistered error code"},
        {12156, "Unregistered error code"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(WinINetErrorName(code), name) << code;
}

// The words come from WinINet's message table (Wine's own texts here); a code without words
// keeps its name, and a code WinINet does not name says nothing.
TEST(WinINetErrorText, SaysTheErrorInWordsWithItsName) {
    LoadLibraryW(L"WININET.DLL");
    const std::pair<std::uint32_t, const char*> cases[] = {
        {12002, "The request has timed out (ERROR_INTERNET_TIMEOUT)"},
        {12029, "The attempt to connect to the server failed (ERROR_INTERNET_CANNOT_CONNECT)"},
        {12030, "The connection with the server has been terminated "
                "(ERROR_INTERNET_CONNECTION_ABORTED)"},
        {12038, "SSL certificate common name (host name field) is incorrect "
                "(ERROR_INTERNET_SEC_CERT_CN_INVALID)"},
        {12003, "WinINet error ERROR_INTERNET_EXTENDED_ERROR"},
        {12152, "WinINet error ERROR_HTTP_INVALID_SERVER_RESPONSE"},
        {0, ""},
        {5, ""},
        {12156, ""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(WinINetErrorText(code), text) << code;
}

TEST(LoginInformation, IsFilledIn) {
    struct TCase {
        bool Anonymous;
        const char* Hostname;
        const char* Username;
        const char* Password;
        bool Filled;
    };
    const TCase cases[] = {
        {true, "ftp.example.com", "", "", true},
        {true, "  ", "joe", "pw", false},
        {true, "", "", "", false},
        {false, "", "joe", "", true},
        {false, "", "", "pw", true},
        {false, " ", " ", "\t", false},
        {false, "ftp.example.com", "", "", true},
    };
    for (const TCase& c : cases) {
        TLoginInformation login(nullptr);
        login.SetAnonymous(c.Anonymous);
        login.SetHostname(c.Hostname);
        login.SetUsername(c.Username);
        login.SetPassword(c.Password);
        EXPECT_EQ(login.IsFilledIn(), c.Filled) << c.Anonymous << " '" << c.Hostname << "' '"
                                                << c.Username << "' '" << c.Password << "'";
    }
}

TEST(LoginInformation, AssignCopiesTheSettingsAndKeepsItsLocation) {
    TNetProgram program;
    TNetLocation source(nullptr), target(nullptr);
    TLoginInformation& from = *source.LoginInformation();
    from.SetAnonymous(false);
    from.SetDirectory("pub\\files");
    from.SetHostname("ftp.example.com");
    from.SetPassword("pw");
    from.SetPort(2121);
    from.SetProtocol(TInternetProtocol::ipFTP);
    from.SetUsername("joe");
    target.SetLoginInformation(from);
    const TLoginInformation& to = *target.LoginInformation();
    EXPECT_FALSE(to.Anonymous());
    EXPECT_EQ(to.Directory(), "pub\\files");
    EXPECT_EQ(to.Hostname(), "ftp.example.com");
    EXPECT_EQ(to.Password(), "pw");
    EXPECT_EQ(to.Port(), 2121);
    EXPECT_EQ(to.Protocol(), TInternetProtocol::ipFTP);
    EXPECT_EQ(to.Username(), "joe");
    EXPECT_EQ(to.Location(), &target);
}

TEST(NetProgram, KnowsEveryLocationAndForgetsDestroyedOnes) {
    TNetProgram program;
    auto first = std::make_unique<TNetLocation>(nullptr);
    auto second = std::make_unique<TNetLocation>(nullptr);
    ASSERT_EQ(program.Locations.Count(), 2);
    EXPECT_EQ(program.Locations.Items(0), first.get());
    EXPECT_EQ(program.Locations.Items(1), second.get());
    program.CurrentLocation = first.get();
    program.InstallLocation = first.get();
    first.reset();
    EXPECT_EQ(program.Locations.Count(), 1);
    EXPECT_EQ(program.Locations.Items(0), second.get());
    EXPECT_EQ(program.CurrentLocation, nullptr);
    EXPECT_EQ(program.InstallLocation, nullptr);

    SetLastError(ERROR_SUCCESS);
    try {
        program.Locations.Add(nullptr);
        ADD_FAILURE() << "a blank location was added";
    } catch (const IENetList& e) {
        EXPECT_EQ(e.Message(),
                  Completed("Cannot add a blank location to the global net location list", "", "",
                            "No server response"));
    }
}

// Run by the test net_without_wininet, whose Wine prefix has WININET.DLL disabled.
TEST(WithoutWinINet, LocationsExistAndADownloadSaysWhatIsMissing) {
    if (!std::getenv("BW_NET_NO_WININET"))
        GTEST_SKIP() << "run by net_without_wininet";
    TNetProgram program;
    TNetLocation location(nullptr);
    location.LoginInformation()->SetHostname("127.0.0.1");
    try {
        location.Download("payload.bin", "unused.bin");
        FAIL() << "downloaded without WinINet";
    } catch (const ENIL_FailLoadWININET& e) {
        EXPECT_EQ(e.Message(),
                  "Failed to load the Wininet.dll. If this is a hybrid installation, you might "
                  "want to include the WININET.DLL file in the PresetupFiles property of the "
                  "TInstall component");
    }
    EXPECT_FALSE(location.WinINetLoaded());
}

// Run by the test net_partial_wininet, beside a WININET.DLL without most entry points.
TEST(WithoutWinINet, AMissingEntryPointIsNamed) {
    if (!std::getenv("BW_NET_PARTIAL_WININET"))
        GTEST_SKIP() << "run by net_partial_wininet";
    TNetProgram program;
    TNetLocation location(nullptr);
    location.LoginInformation()->SetHostname("127.0.0.1");
    try {
        location.Download("payload.bin", "unused.bin");
        FAIL() << "downloaded without the entry points";
    } catch (const ENIL_FailLoadDLLProc& e) {
        EXPECT_EQ(e.Message(),
                  "Failed to load the procedure FtpSetCurrentDirectory from WININET.DLL");
    }
    EXPECT_FALSE(location.WinINetLoaded());
}

// ---- HTTP

TEST_F(NetLocation, HttpDownloadsTheServedBytesWithProgressForEveryBlock) {
    Use(TInternetProtocol::ipHTTP, "\\files");
    std::vector<std::string> events;
    location->OnBeforeConnect = [&](TCustomNetInstallLocation*) { events.push_back("connect"); };
    location->OnAfterConnect = [&](TCustomNetInstallLocation*) { events.push_back("connected"); };
    location->OnBeforeDownload = [&](TCustomNetInstallLocation* l) {
        events.push_back("download " + l->RemoteFile());
    };
    location->OnAfterDownload = [&](TCustomNetInstallLocation*, bool aborted) {
        events.push_back(aborted ? "aborted" : "downloaded");
    };
    int hooked = 0;
    location->DataHook = [&](TCustomNetInstallLocation*, const std::string&, std::uint32_t,
                             std::uint64_t, std::uint64_t, const std::uint8_t*) { ++hooked; };
    int idle = 0;
    program.ProcessMessages = [&] { ++idle; };

    location->Download("payload.bin", local);

    EXPECT_EQ(ReadAll(local), Payload);
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "connected", "download payload.bin",
                                                "downloaded"}));
    ASSERT_GT(blocks.size(), 1u);
    std::uint64_t total = 0;
    for (const TBlock& b : blocks) {
        total += b.Bytes;
        EXPECT_EQ(b.FileName, "payload.bin");
        EXPECT_GT(b.Bytes, 0u);
        EXPECT_LE(b.Bytes, 8192u);
        EXPECT_EQ(b.Total, total);
        EXPECT_EQ(b.Size, Payload.size());
    }
    EXPECT_EQ(total, Payload.size());
    EXPECT_EQ(hooked, static_cast<int>(blocks.size()));
    EXPECT_EQ(idle, static_cast<int>(blocks.size()));
    EXPECT_EQ(program.CurrentLocation, location.get());

    // The connection stays open for the next download.
    events.clear();
    location->Download("has404.bin", local);
    EXPECT_EQ(events, (std::vector<std::string>{"download has404.bin", "downloaded"}));
    // A genuine file that begins with "404" is a file like any other.
    EXPECT_EQ(ReadAll(local), ReadAll(Work + "\\has404.bin"));

    location->Disconnect();
    EXPECT_FALSE(location->Connected());
}

TEST_F(NetLocation, HttpObjectPathFollowsTheDirectory) {
    const char* directories[] = {"", "\\setup\\sub", "\\setup\\sub\\", "/setup/sub"};
    for (const char* directory : directories) {
        Use(TInternetProtocol::ipHTTP, directory);
        DeleteFileA(local.c_str());
        location->Download("payload.bin", local);
        EXPECT_EQ(ReadAll(local), Payload) << directory;
    }
}

TEST_F(NetLocation, HttpWithoutAnnouncedLengthReportsSizeZero) {
    Use(TInternetProtocol::ipHTTP, "nolength");
    location->Download("payload.bin", local);
    EXPECT_EQ(ReadAll(local), Payload);
    ASSERT_FALSE(blocks.empty());
    for (const TBlock& b : blocks)
        EXPECT_EQ(b.Size, 0u);
    EXPECT_EQ(blocks.back().Total, Payload.size());
}

TEST_F(NetLocation, HttpFailuresAreJudgedByTheAnswer) {
    struct TCase {
        const char* Remote;
        const char* Text;
    };
    const TCase cases[] = {
        {"missing.bin", "Could not find the file missing.bin on the server"},
        {"gone.bin", "Could not find the file gone.bin on the server"},
        {"empty.bin", "Could not find the file empty.bin on the server"},
        {"broken.bin",
         "The server answered 500 Internal Server Error to the request for file broken.bin"},
        {"busy.bin",
         "The server answered 503 Service Unavailable to the request for file busy.bin"},
        {"short.bin", "The file short.bin on the server ended after 20000 of its 100003 bytes"},
    };
    Use(TInternetProtocol::ipHTTP, "\\files");
    for (const TCase& c : cases) {
        // An answer that is no file leaves what the local file held.
        WriteAll(local, "kept");
        const std::string message = Failure(c.Remote);
        EXPECT_EQ(message, Completed(c.Text, "", "127.0.0.1", "")) << c.Remote;
        if (std::string(c.Remote) != "short.bin" && std::string(c.Remote) != "empty.bin") {
            EXPECT_EQ(ReadAll(local), "kept") << c.Remote;
        }
    }
    // The class of each failure.
    EXPECT_NE(Failure<ENIL_FileNotFound>("missing.bin"), "");
    EXPECT_NE(Failure<ENIL_FileNotFound>("gone.bin"), "");
    EXPECT_NE(Failure<ENIL_HTTP>("broken.bin"), "");
    EXPECT_NE(Failure<ENIL_ReadFile>("short.bin"), "");
    // The short file stops where the server stopped.
    EXPECT_EQ(ReadAll(local), Payload.substr(0, 20000));
}

TEST_F(NetLocation, HostileServersEndTheDownloadWithAMessage) {
    // Each message names the server once: in its own words, or after them.
    struct TCase {
        const char* Remote;
        std::uint64_t MaxSize;
        const char* Text;
        const char* Error;
        const char* Server;
    };
    const TCase cases[] = {
        {"loop.bin", 0,
         "The server 127.0.0.1 redirected the request for file loop.bin more than 10 times", "",
         ""},
        {"endless.bin", 300000,
         "The file endless.bin on the server is longer than the 300000 bytes expected of it", "",
         "127.0.0.1"},
        {"stalled.bin", 0,
         "The server 127.0.0.1 did not answer the request for file stalled.bin within 2 seconds",
         "The request has timed out (ERROR_INTERNET_TIMEOUT)", ""},
        {"stalledbody.bin", 0,
         "The server 127.0.0.1 sent nothing for 2 seconds while the file stalledbody.bin was "
         "being received",
         "The request has timed out (ERROR_INTERNET_TIMEOUT)", ""},
    };
    location->SetTimeoutSeconds(2);
    Use(TInternetProtocol::ipHTTP, "\\files");
    for (const TCase& c : cases) {
        std::string message;
        try {
            location->Download(c.Remote, local, c.MaxSize);
        } catch (const ENIL& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, Completed(c.Text, c.Error, c.Server, "")) << c.Remote;
    }
    // The location still serves a good file afterwards.
    location->Download("payload.bin", local);
    EXPECT_EQ(ReadAll(local), Payload);
}

TEST_F(NetLocation, HttpToAHostWithoutServerNamesTheHost) {
    Use(TInternetProtocol::ipHTTP);
    location->LoginInformation()->SetHostname("127.0.0.2");
    EXPECT_EQ(
        Failure<ENIL_HTTPSendRequest>("payload.bin"),
        Completed("Cannot send request for file payload.bin to the server",
                  "The attempt to connect to the server failed (ERROR_INTERNET_CANNOT_CONNECT)",
                  "127.0.0.2", ""));
}

TEST_F(NetLocation, CancelStopsAtTheNextBlockAndKeepsWhatWasWritten) {
    Use(TInternetProtocol::ipHTTP, "\\files");
    // The Cancel button, pressed while the third block is being reported.
    program.ProcessMessages = [&] {
        if (blocks.size() == 3)
            program.NetAbort = true;
    };
    bool abortedSeen = false;
    location->OnAfterDownload = [&](TCustomNetInstallLocation*, bool aborted) {
        abortedSeen = aborted;
    };
    location->Download("slow.bin", local); // no error
    EXPECT_TRUE(abortedSeen);
    ASSERT_EQ(blocks.size(), 3u);
    const std::string written = ReadAll(local);
    EXPECT_EQ(written, Payload.substr(0, static_cast<std::size_t>(blocks[1].Total)));
    EXPECT_LT(written.size(), Payload.size());
}

TEST_F(NetLocation, ALocalFileThatCannotBeWrittenNamesItAndTheLocation) {
    Use(TInternetProtocol::ipHTTP, "\\files");
    const std::string unwritable = Work + "\\no such directory\\payload.bin";
    try {
        location->Download("payload.bin", unwritable);
        FAIL() << "wrote into a missing directory";
    } catch (const ENIL_WriteDestFile& e) {
        EXPECT_EQ(e.Message(), "Mirror could not create the local dest file " + unwritable);
    }
}

// ---- FTP

TEST_F(NetLocation, FtpDownloadsAnonymouslyAndWithANamedLogin) {
    Use(TInternetProtocol::ipFTP);
    location->Download("payload.bin", local);
    EXPECT_EQ(ReadAll(local), Payload);
    std::uint64_t total = 0;
    for (const TBlock& b : blocks)
        EXPECT_EQ(b.Total, total += b.Bytes);
    EXPECT_EQ(total, Payload.size());

    // A directory given with backslashes, changed to on the open connection.
    location->LoginInformation()->SetDirectory("pub\\files");
    DeleteFileA(local.c_str());
    location->Download("payload.bin", local);
    EXPECT_EQ(ReadAll(local), Payload);

    TNetLocation named(nullptr);
    Use(TInternetProtocol::ipFTP);
    named.SetLoginInformation(*location->LoginInformation());
    named.LoginInformation()->SetAnonymous(false);
    named.LoginInformation()->SetUsername("installer");
    named.LoginInformation()->SetPassword("s3cret");
    named.Download("named.bin", local);
    EXPECT_EQ(ReadAll(local), ReadAll(Work + "\\ftp-named\\named.bin"));
}

TEST_F(NetLocation, FtpFailuresCarryTheServersResponse) {
    Use(TInternetProtocol::ipFTP, "no\\such");
    EXPECT_EQ(Failure<ENIL_FTPSetDir>("payload.bin"),
              Completed("Cannot set directory on server to no/such",
                        "WinINet error ERROR_INTERNET_EXTENDED_ERROR", "127.0.0.1",
                        "550 No such file or directory."));

    location->LoginInformation()->SetDirectory("");
    EXPECT_EQ(Failure<ENIL_FTPOpenFile>("missing.bin"),
              Completed("Cannot open file missing.bin on server",
                        "WinINet error ERROR_INTERNET_EXTENDED_ERROR", "127.0.0.1",
                        "550 No such file or directory."));
    EXPECT_EQ(Failure<ENIL_FileNotFound>("empty.bin"),
              Completed("Could not find the file empty.bin on the server", "", "127.0.0.1",
                        "125 Data connection already open. Transfer starting."));

    TNetLocation intruder(nullptr);
    intruder.SetLoginInformation(*location->LoginInformation());
    intruder.LoginInformation()->SetAnonymous(false);
    intruder.LoginInformation()->SetUsername("installer");
    intruder.LoginInformation()->SetPassword("wrong");
    try {
        intruder.Download("named.bin", local);
        FAIL() << "logged in with a wrong password";
    } catch (const ENIL_OpenService& e) {
        EXPECT_EQ(e.Message(), Completed("Cannot connect to host 127.0.0.1",
                                         "WinINet error ERROR_INTERNET_LOGIN_FAILURE", "",
                                         "530 Authentication failed."));
    }
}

// ---- HTTPS

// The test authority, trusted by this Wine prefix (its machine "Root" store) while it lives.
class TTrustedAuthority {
public:
    explicit TTrustedAuthority(const std::string& derFile) {
        const std::string der = ReadAll(derFile);
        FStore =
            CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        if (!FStore || !CertAddEncodedCertificateToStore(
                           FStore, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                           static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &FCert))
            throw std::runtime_error("cannot trust the test authority");
        // Into the registry now, where other store handles read it.
        CertControlStore(FStore, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
    ~TTrustedAuthority() {
        CertDeleteCertificateFromStore(FCert); // frees the context
        CertControlStore(FStore, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        CertCloseStore(FStore, 0);
    }
    TTrustedAuthority(const TTrustedAuthority&) = delete;
    TTrustedAuthority& operator=(const TTrustedAuthority&) = delete;

private:
    HCERTSTORE FStore = nullptr;
    PCCERT_CONTEXT FCert = nullptr;
};

// Whether the machine "Root" store holds this certificate (DER file). Each run makes its own
// authority, so a run that was killed leaves nothing that misleads the next.
bool RootStoreHolds(const std::string& derFile) {
    const std::string der = ReadAll(derFile);
    PCCERT_CONTEXT cert = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), DWORD(der.size()));
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_READONLY_FLAG, L"Root");
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
    if (found)
        CertFreeCertificateContext(found);
    CertCloseStore(store, 0);
    CertFreeCertificateContext(cert);
    return found != nullptr;
}

TEST_F(NetLocation, HttpsTrustsTheAuthorityAndRefusesASelfSignedCertificate) {
    const std::string authority = Work + "\\certs\\authority-ca.der";
    ASSERT_FALSE(RootStoreHolds(authority));
    {
        TTrustedAuthority trusted(authority);
        ASSERT_TRUE(RootStoreHolds(authority));

        // The server shows a certificate that nobody vouches for.
        TNetLocation control(nullptr);
        AtTestServer(*control.LoginInformation(), TInternetProtocol::ipHTTP);
        control.LoginInformation()->SetDirectory("control\\tls");
        control.Download("self-signed", local);
        Use(TInternetProtocol::ipHTTPS, "\\files");
        // No response text: the FTP replies WinINet still keeps from the FTP tests on this thread
        // are not this server's.
        EXPECT_EQ(Failure<ENIL_HTTPSendRequest>("payload.bin"),
                  Completed("Cannot send request for file payload.bin to the server",
                            "WinINet error ERROR_INTERNET_INVALID_CA", "127.0.0.1", ""));
        EXPECT_TRUE(blocks.empty());

        // Then one signed by the trusted authority.
        control.Download("authority", local);
        TNetLocation secure(nullptr);
        secure.SetLoginInformation(*location->LoginInformation());
        secure.Download("payload.bin", local);
        EXPECT_EQ(ReadAll(local), Payload);
    }
    EXPECT_FALSE(RootStoreHolds(authority));
}

} // namespace
