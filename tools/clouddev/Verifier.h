#pragma once
/// Checks the signature of a received cloud request: rebuilds its canonical text with the
/// client signer's own steps, recomputes the HMAC-SHA256 with the key prefix and app key, and
/// compares in constant time. The timestamp must lie within the window around `now`, and each
/// nonce is accepted once while its timestamp could still pass.

#include <httplib.h>

#include <cstdint>
#include <map>
#include <string>

#include "clouddev/Store.h"

namespace CloudDev {

class Verifier {
public:
    static constexpr std::int64_t kWindowMs = 5 * 60 * 1000;

    /// Throws std::invalid_argument unless `keyPrefix` is six letters A-Z and `appKey` is set.
    Verifier(std::string keyPrefix, std::string appKey);

    /// Empty when the request may pass, else why not. A request that passes has its nonce
    /// recorded in `store`. Begins with CheckHeaders.
    std::string Check(const httplib::Request& request, std::int64_t now, Store& store) const;
    /// What can be checked before the body is read: every signed header and the signature
    /// there once, the timestamp a number inside the window. Empty when they pass.
    std::string CheckHeaders(const httplib::Request& request, std::int64_t now) const;

private:
    struct Headers {
        std::map<std::string, std::string> signedSet;
        std::string signature;
        std::int64_t timestamp = 0;
    };
    static std::string ReadHeaders(const httplib::Request& request, std::int64_t now, Headers& out);

    std::string key_;
};

}  // namespace CloudDev
