#include "support/http_client.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/compression_fixtures.hpp"
#include "data/sources/smart_source.hpp"

extern char** environ;

namespace vantu::support {
namespace {

namespace fs = std::filesystem;

// A small HTTP(S) server on 127.0.0.1 with one answer per path. It prints its port on
// standard output once it listens.
constexpr const char* kServerScript = R"PY(
import gzip, http.server, ssl, sys

BIG = b"".join(b"line %d\n" % i for i in range(200000))

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        port = self.server.server_address[1]
        routes = {
            "/plain": (200, b"a\nb\n", ()),
            "/big": (200, BIG, ()),
            "/empty": (200, b"", ()),
            "/missing": (404, b"<html>not here</html>\n", ()),
            "/error": (500, b"", ()),
            "/redirect": (302, b"moved", (("Location", "/plain"),)),
            "/loop": (302, b"", (("Location", "/loop"),)),
            "/to-file": (302, b"", (("Location", "file:///etc/hostname"),)),
            "/gzip": (200, gzip.compress(b"zipped\n"), (("Content-Encoding", "gzip"),)),
            "/tar": (200, gzip.compress(b"tar\n"),
                     (("Content-Encoding", "gzip"), ("Content-Type", "application/x-tar"))),
            "/a%20b%C5%82": (200, b"encoded\n", ()),
        }
        if self.path.startswith("/chain/"):  # /chain/N takes N redirects to its end
            left = int(self.path[len("/chain/"):])
            routes[self.path] = ((302, b"", (("Location", "/chain/%d" % (left - 1)),)) if left > 0
                                 else (200, b"end of chain\n", ()))
        status, body, headers = routes.get(self.path, (404, b"unknown\n", ()))
        self.answer(status, body, headers)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/post-redirect":
            self.answer(307, b"elsewhere", (("Location", "/post"),))
        elif self.path == "/post-gzip":
            self.answer(200, gzip.compress(BIG), (("Content-Encoding", "gzip"),))
        else:
            self.answer(201, self.headers.get("Content-Type", "").encode() + b"|" + body)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) == 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

pid_t spawn(const std::vector<std::string>& arguments, int stdoutFd, int stderrFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool runToCompletion(const std::vector<std::string>& arguments) {
  int devNull = ::open("/dev/null", O_WRONLY);
  pid_t pid = spawn(arguments, devNull, devNull);
  ::close(devNull);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TestServer {
 public:
  explicit TestServer(const fs::path& directory, bool tls) {
    fs::path script = directory / "server.py";
    std::ofstream(script) << kServerScript;
    std::vector<std::string> arguments = {"python3", script.string()};
    if (tls) {
      arguments.push_back((directory / "cert.pem").string());
      arguments.push_back((directory / "key.pem").string());
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    pid_ = spawn(arguments, pipeFds[1]);
    ::close(pipeFds[1]);
    port_ = readPort(pipeFds[0]);
    ::close(pipeFds[0]);
  }
  ~TestServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool running() const { return port_ > 0; }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Waits at most 20 seconds for the line with the port.
  static int readPort(int fd) {
    std::string text;
    char buffer[64];
    while (text.find('\n') == std::string::npos) {
      pollfd waitFor{fd, POLLIN, 0};
      if (::poll(&waitFor, 1, 20000) <= 0) return 0;
      ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count <= 0) return 0;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return std::stoi(text);
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    directory_ = fs::temp_directory_path() / ("vantu_http_" + std::to_string(::getpid()));
    fs::create_directories(directory_);
    tlsReady_ = runToCompletion({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                 "-keyout", (directory_ / "key.pem").string(), "-out",
                                 (directory_ / "cert.pem").string()});
    http_ = new TestServer(directory_, false);
    if (tlsReady_) https_ = new TestServer(directory_, true);
  }
  static void TearDownTestSuite() {
    delete http_;
    delete https_;
    http_ = https_ = nullptr;
    fs::remove_all(directory_);
  }
  void SetUp() override { ASSERT_TRUE(http_ != nullptr && http_->running()) << "test server did not start"; }

  static std::string get(const std::string& url, HttpClientSettings settings = {}) {
    ByteSourcePtr source = httpGet(url, std::move(settings));
    std::string body;
    std::string chunk;
    while (source->readChunk(chunk)) body += chunk;
    return body;
  }
  static std::string errorOf(const std::string& url, HttpClientSettings settings = {}) {
    try {
      get(url, std::move(settings));
    } catch (const InputError& error) {
      return error.what();
    }
    return "<no error>";
  }

  static inline fs::path directory_;
  static inline bool tlsReady_ = false;
  static inline TestServer* http_ = nullptr;
  static inline TestServer* https_ = nullptr;
};

TEST_F(HttpClientTest, StreamsBodiesFollowingRedirectsAndInflatingGzip) {
  struct Case {
    std::string path, body;
  } cases[] = {
      {"/plain", "a\nb\n"},
      {"/empty", ""},
      {"/redirect", "a\nb\n"},
      {"/gzip", "zipped\n"},
      {"/a bł", "encoded\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(get(http_->url("http", c.path)), c.body) << c.path;
  // A tar archive keeps its gzip encoding: it is handed out as sent.
  EXPECT_EQ(get(http_->url("http", "/tar")).substr(0, 2), "\x1F\x8B");
}

TEST_F(HttpClientTest, FollowsAtMostTenRedirects) {
  EXPECT_EQ(get(http_->url("http", "/chain/10")), "end of chain\n");
  EXPECT_EQ(errorOf(http_->url("http", "/chain/11")),
            "Cannot download `" + http_->url("http", "/chain/11") + "`: Maximum (10) redirects followed");
}

TEST_F(HttpClientTest, LargeBodyArrivesInBoundedChunks) {
  ByteSourcePtr source = httpGet(http_->url("http", "/big"));
  std::string chunk;
  std::size_t total = 0;
  std::size_t largest = 0;
  while (source->readChunk(chunk)) {
    total += chunk.size();
    largest = std::max(largest, chunk.size());
  }
  std::size_t expected = 0;
  for (int i = 0; i < 200000; ++i) expected += ("line " + std::to_string(i) + "\n").size();
  EXPECT_EQ(total, expected);
  EXPECT_LE(largest, 2 * kChunkSize);
}

TEST_F(HttpClientTest, FailuresNameTheAddressWithoutCredentials) {
  std::string base = http_->url("http", "");
  const std::string port = base.substr(base.rfind(':') + 1);
  std::string withCredentials = "http://user:secret@127.0.0.1:" + port + "/missing";
  struct Case {
    std::string url, message;
  } cases[] = {
      {base + "/missing", "Cannot download `" + base + "/missing`: HTTP status 404"},
      {base + "/error", "Cannot download `" + base + "/error`: HTTP status 500"},
      {withCredentials, "Cannot download `http://***@127.0.0.1:" + port + "/missing`: HTTP status 404"},
      // Passwords that make the address unreadable are hidden all the same.
      {"http://user:se/cret@127.0.0.1:" + port + "/missing",
       "Cannot download `http://***@127.0.0.1:" + port + "/missing`: Invalid URL"},
      {"http://user:se?cr#et@127.0.0.1:" + port + "/missing",
       "Cannot download `http://***@127.0.0.1:" + port + "/missing`: Invalid URL"},
      {"http://", "Cannot download `http://`: Invalid URL"},
      // Read leniently, these would reach the host 127.0.0.1 and a host named "plain".
      {"http:///127.0.0.1:" + port + "/plain",
       "Cannot download `http:///127.0.0.1:" + port + "/plain`: Invalid URL (no host)"},
      {"http:///plain", "Cannot download `http:///plain`: Invalid URL (no host)"},
      {"https://", "Cannot download `https://`: Invalid URL"},
      {base + "/loop", "Cannot download `" + base + "/loop`: Maximum (10) redirects followed"},
      {base + "/to-file",
       "Cannot download `" + base + "/to-file`: Protocol \"file\" not supported or disabled in libcurl"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.url), c.message);
}

TEST_F(HttpClientTest, HttpsTrustsOnlyTheGivenCertificate) {
  if (!tlsReady_ || https_ == nullptr || !https_->running()) GTEST_SKIP() << "openssl could not make a certificate";
  HttpClientSettings trusting;
  trusting.caBundlePath = (directory_ / "cert.pem").string();
  EXPECT_EQ(get(https_->url("https", "/plain"), trusting), "a\nb\n");
  EXPECT_EQ(errorOf(https_->url("https", "/missing"), trusting),
            "Cannot download `" + https_->url("https", "/missing") + "`: HTTP status 404");
  // The system store does not know the test's certificate.
  EXPECT_NE(errorOf(https_->url("https", "/plain")), "<no error>");
}

TEST_F(HttpClientTest, SmartSourceOpensAddressesLazily) {
  support::ByteSourcePtr bytes = openDecompressed(Http{http_->url("http", "/gzip")});
  LineReader reader(std::move(bytes));
  EXPECT_EQ(reader.next(), std::optional<std::string_view>("zipped"));
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST_F(HttpClientTest, PostsUrlEncodedFormsAndStreamsTheAnswer) {
  struct Answer {
    long status = 0;
    std::string body;
    int pieces = 0;
  };
  auto post = [](const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields) {
    Answer answer;
    answer.status = postUrlEncodedForm(url, fields, [&answer](std::string_view piece) {
      answer.body += piece;
      ++answer.pieces;
    });
    return answer;
  };
  Answer form = post(http_->url("http", "/post"), {{"token", "a b&c=d"}, {"ł", "~x-y_z."}});
  EXPECT_EQ(form.status, 201);
  EXPECT_EQ(form.body, "application/x-www-form-urlencoded|token=a%20b%26c%3Dd&%C5%82=~x-y_z.");
  // A redirect is the answer: the form is not sent on.
  Answer redirect = post(http_->url("http", "/post-redirect"), {{"token", "t"}});
  EXPECT_EQ(redirect.status, 307);
  EXPECT_EQ(redirect.body, "elsewhere");
  // A long body arrives inflated, in several pieces.
  Answer big = post(http_->url("http", "/post-gzip"), {});
  EXPECT_EQ(big.status, 200);
  EXPECT_EQ(big.body.size(), get(http_->url("http", "/big")).size());
  EXPECT_GT(big.pieces, 1);
  try {
    post("http://u:p@", {});
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_STREQ(error.what(), "Cannot post to `http://***@`: Invalid URL");
  }
}

// A server that takes the connection (the listening socket's queue does) and never
// answers: the POST gives up once its limit has passed since the request was sent.
TEST(HttpPost, ASilentServerIsGivenUpAfterTheAnswerLimit) {
  const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 4), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/trigger-remotely";
  ::setenv("no_proxy", "127.0.0.1", 1);
  HttpClientSettings settings;
  settings.answerTimeoutSeconds = 1;
  try {
    postUrlEncodedForm(url, {{"token", "t"}}, [](std::string_view) {}, settings);
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.what(), "Cannot post to `" + url + "`: no answer within 1 s");
  }
  ::close(listening);
}

TEST(UrlTexts, CredentialsAreMaskedAndUnsafeCharactersEncoded) {
  struct Case {
    std::string url, redacted;
  } redactions[] = {
      {"http://h/x", "http://h/x"},
      {"https://u@h", "https://***@h"},
      {"https://a:b@c@h:1?q", "https://***@h:1?q"},
      {"no scheme", "no scheme"},
      {"a@b://c", "a@b://c"},
      {"http://@h", "http://***@h"},
      // Passwords that end the authority early, so that the address does not parse (or
      // parses to another host): whatever stands before the last "@" is hidden.
      {"http://user:pa/ss@host/x", "http://***@host/x"},
      {"http://user:pa?ss@host/x", "http://***@host/x"},
      {"http://user:pa#ss@host/x", "http://***@host/x"},
      {"http://user:p@ss/w@host:8080/x?y#z", "http://***@host:8080/x?y#z"},
      {"https://user:a:b:c@host", "https://***@host"},
      {"http://u:p@h/x@y", "http://***@y"},
  };
  for (const Case& c : redactions) EXPECT_EQ(redactUrlCredentials(c.url), c.redacted);
  EXPECT_EQ(percentEncodeUrl("http://h/a b\xC5\x82\"%41"), "http://h/a%20b%C5%82%22%41");
}

}  // namespace
}  // namespace vantu::support
