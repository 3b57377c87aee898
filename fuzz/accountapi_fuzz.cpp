// Reads arbitrary bytes as the account server's answers: the signed-in user, the profile envelope
// (a read and the answer to a save) and the error body of a failing status. Bad input must end in
// DecodingError, never in a crash, a hang or a sanitizer report; whatever decodes writes and reads
// back the same.
#include "Corve/account/APIClient.hpp"
#include "Corve/account/AccountRecords.hpp"
#include "RoundTrip.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace corve;

// Records without an equality of their own: read, written and read again, compared by `same`.
template <class T, class Same>
void roundTrip(std::string_view text, Same same) {
    T value;
    try {
        value = json::decodeText<T>(text);
    } catch (const DecodingError&) {
        return;
    }
    try {
        if (!same(json::decodeText<T>(json::encodeText(value)), value)) std::abort();
    } catch (const EncodingError&) {
        // A number the reader accepted but the writer refuses.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)fuzz::decodeAndRoundTrip<MeResponse>(text);
    roundTrip<ProfileEnvelope>(text, [](const ProfileEnvelope& a, const ProfileEnvelope& b) {
        return a.profile == b.profile;
    });
    roundTrip<APIClient::Body>(text, [](const APIClient::Body& a, const APIClient::Body& b) {
        return a.error.code == b.error.code && a.error.message == b.error.message;
    });
    return 0;
}
