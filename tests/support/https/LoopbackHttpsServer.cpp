/*
 * Runs a TLS server with a certificate made anew for each object, in a temporary folder that the
 * destructor removes. The constructor works through folder, certificate, server, port and thread,
 * and returns at the first failure without a usable port, which Ok reports; the destructor copes
 * with each of these partial states. Requests arrive at Dispatch on the server's threads, where
 * _mutex guards the routes and the log.
 */
#include "LoopbackHttpsServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The certificate is passed as both issuer and subject because it signs itself. Its public key
// must already be set, since the "hash" value is computed from it.
bool AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool WritePem(const std::string& path, const std::function<int(FILE*)>& write)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = write(file) == 1;
    // fclose is called first so that the file is closed even after a failed write. Its result
    // counts because buffered data may fail only when flushed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool MakeLoopbackCertificate(const std::string& certificateFile, const std::string& keyFile)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // Either pointer may be null here; the free functions at the end accept null, so one exit path
    // serves success and failure.
    bool made = key && certificate;
    if (made)
    {
        // The version field counts from zero: 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago until 24 hours from now, so a small clock difference does not
        // make it "not yet valid".
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        // The name belongs to the certificate and is not freed. Its entry is added before it is
        // copied to the issuer, which makes the two equal, as a self-signed certificate needs.
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        // CA:TRUE and keyCertSign let a client take the certificate as its own authority, and the
        // IP entry matches the address it connects to. Signing comes last because the signature
        // covers everything set before; it returns the signature's size, hence the comparison with
        // 0.
        made = AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
               AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
               AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1") &&
               AddExtension(certificate, NID_subject_key_identifier, "hash") &&
               X509_sign(certificate, key, EVP_sha256()) > 0;
    }
    made = made && WritePem(certificateFile, [certificate](FILE* f) { return PEM_write_X509(f, certificate); }) &&
           WritePem(keyFile, [key](FILE* f) {
               // No cipher is given, so the key is written unencrypted and the server can load it
               // without a password.
               return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
           });
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}

std::string LoopbackHttpsServer::Recorded::Header(const std::string& name) const
{
    // The map's comparison ignores case, so a plain find is enough. A missing header gives an
    // empty string.
    const auto found = headers.find(name);
    return found != headers.end() ? found->second : std::string();
}

LoopbackHttpsServer::LoopbackHttpsServer()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-https-XXXXXX").string();
    // mkdtemp replaces the X characters in place with a unique ending, so it needs the string's
    // writable buffer.
    if (!mkdtemp(pattern.data()))
        return;
    // Stored before the next steps, so the destructor removes the folder even if one of them
    // fails.
    _folder = pattern;
    _certificate = _folder + "/certificate.pem";
    _key = _folder + "/key.pem";
    if (!MakeLoopbackCertificate(_certificate, _key))
        return;
    _server = std::make_unique<httplib::SSLServer>(_certificate.c_str(), _key.c_str());
    // Not valid when the certificate or key could not be loaded.
    if (!_server->is_valid())
        return;
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    _server->Get(".*", dispatch);
    _server->Post(".*", dispatch);
    _server->set_keep_alive_max_count(1);
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        return;
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Waits until the server runs, so a client can connect as soon as the constructor returns.
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    if (_server)
        _server->stop();
    // The thread exists only if every step of the constructor succeeded; joining one that was not
    // started would throw.
    if (_thread.joinable())
        _thread.join();
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    if (!_folder.empty())
        std::filesystem::remove_all(_folder, ignored);
}

std::string LoopbackHttpsServer::Host() const
{
    return "127.0.0.1:" + std::to_string(_port);
}

void LoopbackHttpsServer::Serve(const std::string& path, const std::string& body, int status)
{
    Handle(path, [body, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "text/plain");
    });
}

void LoopbackHttpsServer::Handle(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> guard(_mutex);
    _routes[path] = std::move(handler);
}

std::vector<LoopbackHttpsServer::Recorded> LoopbackHttpsServer::Requests() const
{
    std::lock_guard<std::mutex> guard(_mutex);
    return _requests;
}

void LoopbackHttpsServer::Dispatch(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        // For the target "/a?x=1&y=2" the log gets "x=1&y=2" as the query; without a "?" it is
        // empty.
        const size_t mark = request.target.find('?');
        _requests.push_back({request.method, request.path,
                             mark == std::string::npos ? std::string() : request.target.substr(mark + 1),
                             {request.headers.begin(), request.headers.end()}});
        const auto found = _routes.find(request.path);
        if (found != _routes.end())
            handler = found->second;
    }
    // Called with the mutex free, so a handler may use Serve, Handle or Requests itself.
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}
