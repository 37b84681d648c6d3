#pragma once
// The options every libcurl transfer of the engine starts from: no signals
// (transfers run on worker threads), TLS peer and host verification, and
// redirects, where a transfer follows them, limited in number and to
// http/https, so that a server that redirects to itself cannot hold a
// transfer forever.
#include <curl/curl.h>

namespace engine {

constexpr long kMaxRedirects = 5;

void applyCommonTransferOptions(CURL* curl);

}  // namespace engine
