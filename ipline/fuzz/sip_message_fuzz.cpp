// libFuzzer target: one datagram through the SIP parser and every header grammar the
// IP line applies to what it receives, and through the caller mapping.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "caller_id.h"
#include "sip_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    ipline::SipMessage msg;
    if (!ipline::ParseSipMessage(bytes, msg))
        return 0;
    for (const ipline::SipHeader &h : msg.headers) {
        ipline::Via via;
        ipline::ParseVia(h.value, via);
        ipline::NameAddr na;
        if (ipline::ParseNameAddr(h.value, na)) {
            ipline::SipUri uri;
            ipline::ParseUri(na.uri, uri);
        }
        uint32_t number = 0;
        std::string method;
        ipline::ParseCSeq(h.value, number, method);
        ipline::DigestChallenge challenge;
        ipline::ParseDigestChallenge(h.value, challenge);
        ipline::SplitHeaderList(h.value);
    }
    if (msg.isRequest)
        ipline::CallerText(msg);
    return 0;
}
