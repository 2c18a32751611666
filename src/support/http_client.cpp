/*
 * Downloads over HTTP as a pull-driven byte stream and posts forms whose answer is pushed to a
 * callback. Both ways percent-encode the address, check it before connecting and keep a redacted
 * copy for messages. A GET connects on the first read: `HttpGetSource` wraps `HttpBody`, which
 * drives libcurl's multi interface until its callbacks have filled a buffer. A POST blocks in one
 * call instead. Callbacks run inside libcurl, so they record failures in shared state and abort
 * the transfer, and the code outside turns that state into exceptions.
 */
#include "support/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "support/curl_library.hpp"
#include "support/decompress.hpp"

namespace vantu::support {

namespace {

std::string lowerAscii(std::string_view text) {
  std::string result(text);
  // The cast matters because `tolower` is undefined for negative values, which a plain char above
  // 0x7F may have.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string_view trimBlanks(std::string_view text) {
  const char* blanks = " \t\r\n";
  std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(blanks);
  // For "  gzip\r\n" `start` is 2 and `end` is 5, which gives the 4 characters "gzip".
  return text.substr(start, end - start + 1);
}

[[noreturn]] void failDownload(const std::string& shownUrl, const std::string& reason) {
  throw InputError("Cannot download `" + shownUrl + "`: " + reason);
}

[[noreturn]] void failPost(const std::string& shownUrl, const std::string& reason) {
  throw InputError("Cannot post to `" + shownUrl + "`: " + reason);
}

// Whether a host stands after "scheme://", before the first "/", "?" or "#" and without
// user information and port. libcurl reads "http:///h/x" as the host h and
// "http:///x" as the host x; neither names one.
bool namesAHost(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last "@" ends the user information, so "user:pw@host:80" leaves "host:80".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // "[]" finds the bracket at 1 and is refused; "[::1]" finds it at 4.
  if (authority.starts_with('[')) return authority.find(']') > 1;  // an IPv6 address
  // ":80" has its colon at 0 and so no host. Empty text needs its own test, since `find` then
  // gives npos, which is not 0.
  return authority.find(':') != 0 && !authority.empty();
}

// Rejects texts that are no absolute http or https URL before any connection is made.
void checkUrl(const std::string& url, const std::string& shownUrl,
              void (*fail)(const std::string&, const std::string&) = failDownload) {
  // `fail` must throw: nothing after its calls stops a bad address from being accepted. The
  // default words the error for a GET; a POST passes `failPost`.
  const CurlLibrary& curl = curlLibrary();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl.url(), curl.url_cleanup);
  char* scheme = nullptr;
  // With flags 0 libcurl neither guesses a scheme nor adds a default one, so "host/x" is refused.
  bool valid = handle && curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
               curl.url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  // The scheme is copied here because its libcurl memory is freed on the next line.
  std::string schemeText = valid ? lowerAscii(scheme) : "";
  curl.free(scheme);
  if (schemeText != "http" && schemeText != "https") fail(shownUrl, "Invalid URL");
  if (!namesAHost(url)) fail(shownUrl, "Invalid URL (no host)");
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curlLibrary().easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// The settings shared by GET and POST.
EasyHandle makeEasyHandle(const std::string& url, const HttpClientSettings& settings,
                          char* errorBuffer) {
  const CurlLibrary& curl = curlLibrary();
  EasyHandle easy(curl.easy_init());
  if (!easy) throw InputError("Cannot start the HTTP client");
  CURL* h = easy.get();
  curl.easy_setopt(h, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer and does not copy the buffer, so the buffer must stay valid while
  // the handle is in use.
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Redirects are held to the same two schemes, so an answer cannot lead the client to another
  // protocol such as file.
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  // Together these two options end a transfer that stays below 1 byte per second for the stall
  // time. No limit is set on the total time, so a long but moving download goes on.
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, settings.stallTimeoutSeconds);
  if (settings.caBundlePath) curl.easy_setopt(h, CURLOPT_CAINFO, settings.caBundlePath->c_str());
  return easy;
}

std::string curlReason(CURLcode code, const char* errorBuffer) {
  // The buffer holds the more detailed text when libcurl wrote one. It must start out empty, or an
  // unfilled buffer would be taken for a message.
  if (errorBuffer[0] != '\0') return errorBuffer;
  return curlLibrary().easy_strerror(code);
}

bool isSuccessStatus(long status) { return status >= 200 && status < 300; }

// The raw body of one GET, pumped through the multi interface as the reader asks for
// data. At most about one chunk is buffered: the transfer is paused while the buffer is
// full and resumed when it has been handed out.
class HttpBody final : public ByteSource {
 public:
  HttpBody(std::string url, std::string shownUrl, HttpClientSettings settings)
      : url_(std::move(url)), shownUrl_(std::move(shownUrl)), settings_(std::move(settings)) {}

  ~HttpBody() override { release(); }
  // libcurl holds `this` and the address of `errorBuffer_`, so the object must stay where it is.
  // Deleting the copy operations also leaves it without move operations.
  HttpBody(const HttpBody&) = delete;
  HttpBody& operator=(const HttpBody&) = delete;

  bool readChunk(std::string& chunk) override {
    if (ended_) return false;
    // A null handle means not yet started, so constructing the object makes no connection.
    if (!easy_) start();
    while (buffer_.empty() && !finished_) pump();
    // Buffered bytes go out before the end is examined. When a transfer breaks after some data,
    // the reader gets those bytes first and the error on its next call.
    if (!buffer_.empty()) {
      chunk.swap(buffer_);
      buffer_.clear();
      // This must come after the buffer is emptied, because resuming may deliver held data into it
      // at once.
      resumeIfPaused();
      return true;
    }
    finish();
    return false;
  }

  std::string sourceName() const override { return shownUrl_; }

  // Known once the first chunk has been read or the transfer has ended.
  bool gzipEncoded() const { return gzipEncoded_ && !tarContent_; }

 private:
  void start() {
    errorBuffer_[0] = '\0';
    easy_ = makeEasyHandle(url_, settings_, errorBuffer_);
    curlLibrary().easy_setopt(easy_.get(), CURLOPT_WRITEFUNCTION, &HttpBody::onBody);
    curlLibrary().easy_setopt(easy_.get(), CURLOPT_WRITEDATA, this);
    curlLibrary().easy_setopt(easy_.get(), CURLOPT_HEADERFUNCTION, &HttpBody::onHeader);
    curlLibrary().easy_setopt(easy_.get(), CURLOPT_HEADERDATA, this);
    multi_ = curlLibrary().multi_init();
    if (multi_ == nullptr || curlLibrary().multi_add_handle(multi_, easy_.get()) != CURLM_OK) {
      release();
      throw InputError("Cannot start the HTTP client");
    }
  }

  void pump() {
    int running = 0;
    if (curlLibrary().multi_perform(multi_, &running) != CURLM_OK) fail("transfer failed");
    int pending = 0;
    // Completion is announced only through this message queue. The result is copied out because
    // the message does not outlive the handle's removal.
    while (CURLMsg* message = curlLibrary().multi_info_read(multi_, &pending)) {
      if (message->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = message->data.result;
      }
    }
    // Waiting makes sense only while the transfer runs and has brought nothing; otherwise the poll
    // could delay ready data or the end by up to a second.
    if (!buffer_.empty() || finished_ || running == 0) return;
    if (curlLibrary().multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) fail("transfer failed");
  }

  void resumeIfPaused() {
    if (!paused_) return;
    // The flag is cleared before the call because `easy_pause` may run `onBody` immediately, and
    // that may pause again. Clearing it afterwards would lose the new pause and the transfer would
    // never be resumed.
    paused_ = false;
    curlLibrary().easy_pause(easy_.get(), CURLPAUSE_CONT);
  }

  void finish() {
    // A refused status is tested first: `onBody` aborted that transfer, so `result_` holds only a
    // write error that would hide the real reason.
    if (badStatus_ != 0) fail("HTTP status " + std::to_string(badStatus_));
    if (result_ != CURLE_OK) fail(curlReason(result_, errorBuffer_));
    long status = 0;
    curlLibrary().easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    // An answer without a body never reaches the check in `onBody`, so an empty 404 is caught
    // here.
    if (!isSuccessStatus(status)) fail("HTTP status " + std::to_string(status));
    ended_ = true;
    release();
  }

  [[noreturn]] void fail(const std::string& reason) {
    ended_ = true;
    release();
    failDownload(shownUrl_, reason);
  }

  void release() {
    if (multi_ != nullptr) {
      // The easy handle leaves the multi handle before either is destroyed, the order libcurl asks
      // for. Repeated calls do nothing, so `finish`, `fail` and the destructor can all come here.
      if (easy_) curlLibrary().multi_remove_handle(multi_, easy_.get());
      curlLibrary().multi_cleanup(multi_);
      multi_ = nullptr;
    }
    easy_.reset();
  }

  // Body bytes of the final answer (curl drops the bodies of followed redirects).
  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* body = static_cast<HttpBody*>(self);
    size_t length = size * count;
    // The status is checked once, on the first body bytes, so that an error page never reaches the
    // reader as data.
    if (!body->statusChecked_) {
      body->statusChecked_ = true;
      long status = 0;
      curlLibrary().easy_getinfo(body->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
      if (!isSuccessStatus(status)) {
        body->badStatus_ = status;
        return 0;  // aborts the transfer
      }
    }
    // On a pause libcurl keeps this piece and delivers it again after resuming, so nothing may be
    // appended here. The test precedes the append, so the buffer can pass kChunkSize by less than
    // one delivery.
    if (body->buffer_.size() >= kChunkSize) {
      body->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    body->buffer_.append(data, length);
    return length;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* body = static_cast<HttpBody*>(self);
    size_t length = size * count;
    std::string_view line(data, length);
    if (line.substr(0, 5) == "HTTP/") {  // a new answer (after a redirect or a 100)
      // Headers of an earlier answer, such as a redirect, must not decide how the final body is
      // decoded.
      body->gzipEncoded_ = false;
      body->tarContent_ = false;
      return length;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    std::string name = lowerAscii(trimBlanks(line.substr(0, colon)));
    std::string value = lowerAscii(trimBlanks(line.substr(colon + 1)));
    // Names and values are lowered and trimmed beforehand, so "Content-Encoding: GZIP" matches.
    // For the type, parameters after ";" are cut off. A tar type makes `gzipEncoded` false, which
    // leaves such a body compressed.
    if (name == "content-encoding") body->gzipEncoded_ = value == "gzip" || value == "x-gzip";
    if (name == "content-type")
      body->tarContent_ = trimBlanks(std::string_view(value).substr(0, value.find(';'))) == "application/x-tar";
    return length;
  }

  std::string url_;
  std::string shownUrl_;
  HttpClientSettings settings_;
  EasyHandle easy_;
  CURLM* multi_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string buffer_;
  bool paused_ = false;
  // Set when libcurl reports the transfer done, though `buffer_` may still hold bytes; `ended_` is
  // set once the end or an error has been reported to the reader.
  bool finished_ = false;
  bool ended_ = false;
  bool statusChecked_ = false;
  // The status that made `onBody` abort, or 0 when none did.
  long badStatus_ = 0;
  CURLcode result_ = CURLE_OK;
  bool gzipEncoded_ = false;
  bool tarContent_ = false;
};

// A GET: checks the address, then reads the body, inflating a gzip content encoding.
class HttpGetSource final : public ByteSource {
 public:
  HttpGetSource(std::string url, HttpClientSettings settings)
      : url_(percentEncodeUrl(url)), shownUrl_(redactUrlCredentials(url)), settings_(std::move(settings)) {}

  bool readChunk(std::string& chunk) override {
    if (!body_) open();
    return body_->readChunk(chunk);
  }

  std::string sourceName() const override { return shownUrl_; }

 private:
  void open() {
    checkUrl(url_, shownUrl_);
    auto raw = std::make_unique<HttpBody>(url_, shownUrl_, settings_);
    std::string first;
    // The first chunk has to be read before `gzipEncoded` is asked, because the headers arrive
    // with it. An empty body becomes an empty source and skips the decoder, whatever encoding was
    // announced.
    if (!raw->readChunk(first)) {
      body_ = bytesFromString("", shownUrl_);
      return;
    }
    bool gzip = raw->gzipEncoded();
    // The chunk already taken is put back in front, so the decoder sees the stream from its first
    // byte.
    ByteSourcePtr rest = prependChunk(std::move(first), std::move(raw));
    body_ = gzip ? decompressAs(CompressionFormat::Gzip, std::move(rest)) : std::move(rest);
  }

  std::string url_;
  std::string shownUrl_;
  HttpClientSettings settings_;
  ByteSourcePtr body_;
};

// The sink of a POST with the first exception it threw, which must not cross libcurl.
struct GuardedSink {
  const HttpBodySink& sink;
  std::exception_ptr failure;
};

size_t passToSink(char* data, size_t size, size_t count, void* target) {
  auto* guarded = static_cast<GuardedSink*>(target);
  try {
    guarded->sink(std::string_view(data, size * count));
    return size * count;
  } catch (...) {
    // Kept for `postUrlEncodedForm`, which rethrows it once libcurl has returned.
    guarded->failure = std::current_exception();
    return 0;  // aborts the transfer
  }
}

// Whether the answer to a POST has begun, and when its request was sent, for the limit
// on the wait for an answer.
struct AnswerWatch {
  CURL* easy;
  std::chrono::seconds limit;
  // Empty until `watchAnswer` first sees the request completely sent.
  std::optional<std::chrono::steady_clock::time_point> sentAt;
  bool began = false;
  // Tells an abort by the time limit from other failures of the transfer.
  bool expired = false;
};

// A status line that is not an interim one (1xx) begins the answer.
size_t noteAnswerStart(char* data, size_t size, size_t count, void* target) {
  const std::string_view line(data, size * count);
  const std::size_t blank = line.find(' ');
  // In "HTTP/1.1 200 OK" the blank is at 8 and the character at 9 is "2", so the answer has begun;
  // "HTTP/1.1 100 Continue" has "1" there and the wait goes on.
  if (line.starts_with("HTTP/") && blank != std::string_view::npos && blank + 1 < line.size() &&
      line[blank + 1] != '1') {
    static_cast<AnswerWatch*>(target)->began = true;
  }
  return size * count;
}

// Called by libcurl about once a second, and whenever data move: the clock starts once
// the whole request is sent, and a non-zero result aborts the transfer.
int watchAnswer(void* target, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
  auto* watch = static_cast<AnswerWatch*>(target);
  if (watch->began) return 0;
  const auto now = std::chrono::steady_clock::now();
  if (!watch->sentAt) {
    curl_off_t connected = 0;  // the time the connection took, once it is made
    curlLibrary().easy_getinfo(watch->easy, CURLINFO_PRETRANSFER_TIME_T, &connected);
    // The upload counts alone are not enough: both can be 0 before a connection exists, which
    // would start the clock too early.
    if (connected == 0 || uploaded < uploadTotal) return 0;
    watch->sentAt = now;
  }
  // With a limit of 30 s and the request seen as sent at second 5, the first call at or after
  // second 35 aborts. The steady clock keeps changes of the system time out of this.
  if (now - *watch->sentAt < watch->limit) return 0;
  watch->expired = true;
  return 1;
}

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

void appendPercentEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // The high half of the byte comes first: 0xE9 gives 14 and 9, hence "%E9".
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

std::string redactUrlCredentials(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(url);
  const std::size_t authorityStart = schemeEnd + 3;
  // A password may hold "/", "?", "#" or "@" unencoded, and the address may not parse at
  // all: the credentials are taken to run to the last "@", wherever it stands.
  const std::size_t at = url.rfind('@');
  // An "@" before the authority is no sign of credentials, and the text stays as it is.
  if (at == std::string_view::npos || at < authorityStart) return std::string(url);
  std::string result(url.substr(0, authorityStart));
  result += "***";
  result += url.substr(at);
  return result;
}

std::string percentEncodeUrl(std::string_view url) {
  // "%" is not listed, so escapes already present are not encoded twice: "a%20b c" becomes
  // "a%20b%20c".
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|} ";
  std::string result;
  result.reserve(url.size());
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos)
      appendPercentEscape(result, byte);
    else
      result += c;
  }
  return result;
}

ByteSourcePtr httpGet(std::string url, HttpClientSettings settings) {
  // Nothing is checked or connected yet; a bad address raises its error on the first read.
  return std::make_unique<HttpGetSource>(std::move(url), std::move(settings));
}

std::string urlEncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string result;
  auto appendEncoded = [&](std::string_view text) {
    for (char c : text) {
      auto byte = static_cast<unsigned char>(c);
      // Stricter than `percentEncodeUrl`, since "&", "=" and "%" inside a field would break the
      // form: the pair "a b", "1&2" becomes "a%20b=1%262". Order and repeated names are kept.
      if (isUnreserved(byte)) result += c;
      else appendPercentEscape(result, byte);
    }
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) result += '&';
    appendEncoded(fields[i].first);
    result += '=';
    appendEncoded(fields[i].second);
  }
  return result;
}

long postUrlEncodedForm(const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& fields,
                        const HttpBodySink& onBody, const HttpClientSettings& settings) {
  std::string shownUrl = redactUrlCredentials(url);
  std::string encodedUrl = percentEncodeUrl(url);
  checkUrl(encodedUrl, shownUrl, failPost);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  EasyHandle easy = makeEasyHandle(encodedUrl, settings, errorBuffer);
  const CurlLibrary& curl = curlLibrary();
  std::string form = urlEncodeForm(fields);
  // This overrides the shared setting: a redirect is not followed, and its 3xx status is returned
  // to the caller.
  curl.easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, "");
  // libcurl does not copy this data, so `form` must stay alive and unchanged until the transfer is
  // over.
  curl.easy_setopt(easy.get(), CURLOPT_POSTFIELDS, form.c_str());
  curl.easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
  curl.easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &passToSink);
  GuardedSink guarded{onBody, nullptr};
  curl.easy_setopt(easy.get(), CURLOPT_WRITEDATA, &guarded);
  AnswerWatch watch{easy.get(), std::chrono::seconds(settings.answerTimeoutSeconds.value_or(0)), std::nullopt};
  if (settings.answerTimeoutSeconds) {
    curl.easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &noteAnswerStart);
    curl.easy_setopt(easy.get(), CURLOPT_HEADERDATA, &watch);
    curl.easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &watchAnswer);
    curl.easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &watch);
    // libcurl calls the progress function only when this option is turned off.
    curl.easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  }
  CURLcode code = curl.easy_perform(easy.get());
  // The recorded causes are examined before `code`, which for an aborted transfer says only that a
  // callback stopped it. An exception from the sink comes first, so the caller gets its own error
  // back.
  if (guarded.failure) std::rethrow_exception(guarded.failure);
  if (watch.expired) {
    failPost(shownUrl, "no answer within " + std::to_string(*settings.answerTimeoutSeconds) + " s");
  }
  if (code != CURLE_OK) failPost(shownUrl, curlReason(code, errorBuffer));
  long status = 0;
  curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  // The status is returned unjudged, and the body of an error answer has also gone to the sink, so
  // the caller must check it.
  return status;
}

}  // namespace vantu::support
