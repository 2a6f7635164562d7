// libFuzzer target: the text of a cloud backend answer, read as the cloud client reads it. The
// first byte picks the HTTP status (bit 0: 200 or 500) and what the answer's data is read as
// (the rest of the byte: the configuration, a bind answer, a user-info answer, the list of
// rejected event ids, the configuration cache file, the stored event waiting list); the other
// bytes are the body. Reading must never crash, hang or leak; a configuration that reads must
// read back unchanged from its own JSON.
//
// Build with clang and -DBVB_FUZZ=ON; run e.g.
//   ./fuzz_cloud_response -max_len=65536 tools/fuzz/corpus/cloud_response

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/HttpUtility.h"
#include "cloud/VarnelCoreConfig.h"
#include "cloud/VarnelDtos.h"
#include "cloud/VarnelHttpClient.h"

using namespace Tessik::App::Cloud;

namespace {

void CheckRoundTrip(const VarnelCoreConfig& config) {
    if (VarnelCoreConfig::Parse(config.ToJson()) != config) __builtin_trap();
}

template <class T>
VarnelHttpResponse<T> Read(const Tessik::Common::HttpJsonResponse& raw) {
    auto response = HttpUtility::GetResponse<T>(raw);
    // What the client does with every answer: check it and align its clock.
    if (response.IsOk() && response.HasTimestamp()) (void)response.DeltaTimestamp();
    return response;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    // As the transport delivers it: parsed within the limits, else a failed request.
    Tessik::Common::HttpJsonResponse raw;
    raw.StatusCode = (selector & 1) ? 500 : 200;
    try {
        raw.Body = VarnelHttpClient::ParseAnswer(text);
    } catch (const std::exception& e) {
        raw.StatusCode = -1;
        raw.StatusMessage = e.what();
    }

    switch ((selector >> 1) % 6) {
        case 0: {
            auto response = Read<VarnelCoreConfig>(raw);
            if (response.IsSuccessful && response.HasData) CheckRoundTrip(response.Data);
            break;
        }
        case 1:
            (void)Read<ThirdPartyBindResponseInfo>(raw);
            break;
        case 2:
            (void)Read<UserInfoResponseDto>(raw);
            break;
        case 3:
            (void)Read<std::vector<std::string>>(raw);
            break;
        case 4:
            try {
                CheckRoundTrip(VarnelCoreConfig::Parse(text));
            } catch (const std::exception&) {
            }
            break;
        default:
            try {
                if (raw.Body) (void)raw.Body->get<std::vector<LogEventDto>>();
            } catch (const std::exception&) {
            }
            break;
    }
    return 0;
}
