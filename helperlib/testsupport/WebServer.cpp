#include "webtest/WebServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace helpertest {

WebServer::WebServer(const std::filesystem::path& dir, const Options& options) {
    static int serial = 0;
    log_ = dir / ("server" + std::to_string(++serial) + ".log");
    std::vector<std::string> args = {GNR_PYTHON3,   GNR_WEB_SERVER, "--log",
                                     log_.string(), "--routes",     options.routes.dump()};
    if (!options.cert.empty())
        args.insert(args.end(), {"--cert", options.cert.string(), "--key", options.key.string()});
    if (!options.clientCA.empty())
        args.insert(args.end(), {"--client-ca", options.clientCA.string()});
    if (options.stall)
        args.push_back("--stall");
    if (options.port != 0)
        args.insert(args.end(), {"--port", std::to_string(options.port)});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, GNR_PYTHON3, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
}

WebServer::~WebServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::vector<nlohmann::json> WebServer::requests() const {
    std::vector<nlohmann::json> list;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            list.push_back(nlohmann::json::parse(line));
    }
    return list;
}

namespace {

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string q(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

} // namespace

bool TestCertificates::make(const std::filesystem::path& dir) {
    ca = dir / "ca.pem";
    otherCA = dir / "other-ca.pem";
    serverCert = dir / "server.pem";
    serverKey = dir / "server.key";
    wrongNameCert = dir / "wrong.pem";
    expiredCert = dir / "expired.pem";
    clientCert = dir / "client.pem";
    clientKey = dir / "client.key";
    const std::filesystem::path caKey = dir / "ca.key";
    const std::filesystem::path otherKey = dir / "other-ca.key";
    const std::filesystem::path ext = dir / "ext.cnf";
    const std::filesystem::path wrongExt = dir / "wrong.cnf";
    std::ofstream(ext) << "subjectAltName=DNS:portal.test,DNS:other.test\n";
    std::ofstream(wrongExt) << "subjectAltName=DNS:elsewhere.test\n";
    const std::string req = "openssl req -new -newkey rsa:2048 -nodes -subj ";
    auto sign = [&](const std::filesystem::path& csr, const std::filesystem::path& out,
                    const std::filesystem::path& signer, const std::filesystem::path& signerKey,
                    const std::filesystem::path& extFile, int days) {
        return run("openssl x509 -req -in " + q(csr) + " -CA " + q(signer) + " -CAkey " + q(signerKey) +
                   " -CAcreateserial -days " + std::to_string(days) +
                   (extFile.empty() ? "" : " -extfile " + q(extFile)) + " -out " + q(out));
    };
    return run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=TestCA -days 2 -keyout " + q(caKey) + " -out " +
               q(ca)) &&
           run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=OtherCA -days 2 -keyout " + q(otherKey) + " -out " +
               q(otherCA)) &&
           run(req + "/CN=portal.test -keyout " + q(serverKey) + " -out " + q(dir / "server.csr")) &&
           sign(dir / "server.csr", serverCert, ca, caKey, ext, 2) &&
           sign(dir / "server.csr", wrongNameCert, ca, caKey, wrongExt, 2) &&
           sign(dir / "server.csr", expiredCert, ca, caKey, ext, -1) &&
           run(req + "/CN=client -keyout " + q(clientKey) + " -out " + q(dir / "client.csr")) &&
           sign(dir / "client.csr", clientCert, ca, caKey, {}, 2);
}

} // namespace helpertest
