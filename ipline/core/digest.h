// Digest access authentication (RFC 2617, RFC 7616 with MD5) for the REGISTER
// requests of the line. The MD5 function comes from outside (on Windows the
// platform's crypto API), so this file only composes the strings.
//
//   Digest username="201", realm="hgw", nonce="5b1c", uri="sip:192.168.1.1",
//     response="…", algorithm=MD5, cnonce="0a4f113b", qop=auth, nc=00000001
#ifndef IPLINE_DIGEST_H
#define IPLINE_DIGEST_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sip_message.h"

namespace ipline {

// Lower-case hex MD5 of the bytes.
using Md5Hex = std::function<std::string(std::string_view)>;

struct DigestAnswer {
    std::string user, password; // password: Shift-JIS bytes as stored, hashed only
    std::string method, uri;
    uint32_t nc = 1;   // used with qop=auth
    std::string cnonce; // used with qop=auth and MD5-sess
};

// Whether the line can answer this challenge: algorithm absent, MD5 or MD5-sess;
// qop absent or offering "auth".
bool CanAnswer(const DigestChallenge &challenge);

// The request-digest ("response") in lower-case hex.
std::string DigestResponse(const DigestChallenge &challenge, const DigestAnswer &answer, const Md5Hex &md5);

// The whole Authorization (or Proxy-Authorization) header value.
std::string AuthorizationValue(const DigestChallenge &challenge, const DigestAnswer &answer, const Md5Hex &md5);

} // namespace ipline

#endif
