#pragma once

// HTTP(S) over libcurl, which is opened on the first transfer: a streamed GET as a byte
// source and a URL-encoded POST whose answer is streamed to a sink. TLS trusts the system
// certificate store and proxies come from the environment (http_proxy, https_proxy,
// no_proxy), as libcurl does by default.
// A GET follows redirects (at most 10) and only to http and https addresses; a POST
// follows none, so its body is never sent on to another address.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/line_stream.hpp"

namespace vantu::support {

struct HttpClientSettings {
  // An extra certificate bundle to trust instead of the system store. Only tests set it
  // (to trust a certificate they made); the program never does.
  std::optional<std::string> caBundlePath;
  long connectTimeoutSeconds = 30;
  // A transfer that moves less than one byte per second for this long is abandoned.
  long stallTimeoutSeconds = 120;
  // A POST whose answer (its status line) has not begun this long after the request was
  // sent is abandoned; the body may then take as long as it moves. Absent: no such limit.
  std::optional<long> answerTimeoutSeconds;
};

// The address with any user name or password in it shown as "***": everything between
// "://" and the last "@" (http://user:secret@host/x gives http://***@host/x, and so does
// http://user:se/cr?et@host/x, which does not parse); texts without both unchanged.
std::string redactUrlCredentials(std::string_view url);

// The address with the characters that may not stand in a URL (controls, blanks,
// non-ASCII bytes and "\"<>\\^`{|}") percent-encoded; '%' and the rest stay as they are.
std::string percentEncodeUrl(std::string_view url);

// The body of a GET of `url`, streamed in chunks as it arrives. Nothing happens before
// the first readChunk. Failures raise InputError naming the address (credentials masked):
// an address that is not a valid absolute http/https URL ("Invalid URL", no connection is
// made; "Invalid URL (no host)" when nothing stands between "://" and the path), a
// failed lookup, connection, TLS handshake or transfer, and a final status other than 2xx
// (the body of such an answer is never handed out as data). A body sent with the
// gzip content encoding is inflated, unless its content type is application/x-tar.
ByteSourcePtr httpGet(std::string url, HttpClientSettings settings = {});

// application/x-www-form-urlencoded text of the fields (RFC 3986 unreserved characters
// kept, every other byte as %XX).
std::string urlEncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

// Receives the body of an answer piece by piece, as it arrives.
using HttpBodySink = std::function<void(std::string_view piece)>;

// POSTs the fields as a URL-encoded form and hands the body of the answer to `onBody`
// (decoded from a gzip or deflate content encoding), whatever its status; returns the
// status. A redirect is not followed: its status is the answer. Raises InputError naming
// the address (credentials masked) when the address is not a valid absolute http/https
// URL, when the answer does not begin within settings.answerTimeoutSeconds, or when no
// complete answer is received.
long postUrlEncodedForm(const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& fields,
                        const HttpBodySink& onBody, const HttpClientSettings& settings = {});

}  // namespace vantu::support
