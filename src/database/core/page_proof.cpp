#include "database/core/page_proof.h"

#include <QFile>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

// The engine's defaults for the files it makes: the first page begins with the 16-byte salt, which
// the code leaves out; each page ends with its 16-byte starting vector and the 20-byte code, in a
// reserve rounded up to the cipher's 16-byte blocks. The code is HMAC-SHA1 over the page up to the
// vector's end and the page's number (4 bytes, least significant first), keyed by PBKDF2 over the
// file's key with the salt changed byte by byte, in 2 rounds.
constexpr int kSaltBytes = 16;
constexpr int kVectorBytes = 16;
constexpr int kCodeBytes = 20;
constexpr int kReserveBytes = 48;
constexpr int kCodeKeyBytes = 32;
constexpr int kCodeKeyRounds = 2;
constexpr unsigned char kSaltMask = 0x3a;

} // namespace

struct PageProof::Keyed {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* context = nullptr;
    ~Keyed() {
        EVP_MAC_CTX_free(context);
        EVP_MAC_free(mac);
    }
};

PageProof::PageProof(std::unique_ptr<Keyed> keyed) : m_keyed(std::move(keyed)) {}
PageProof::PageProof(PageProof&&) noexcept = default;
PageProof& PageProof::operator=(PageProof&&) noexcept = default;
PageProof::~PageProof() = default;

std::optional<PageProof> PageProof::of(const QByteArray& hexKey, const QString& path) {
    QByteArray first;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        first = file.read(kPageBytes);
    }
    QByteArray key = QByteArray::fromHex(hexKey);
    if (first.size() != kPageBytes || key.isEmpty()) return std::nullopt;
    unsigned char salt[kSaltBytes];
    for (int i = 0; i < kSaltBytes; ++i) salt[i] = static_cast<unsigned char>(first[i]) ^ kSaltMask;
    unsigned char codeKey[kCodeKeyBytes];
    const bool derived = PKCS5_PBKDF2_HMAC_SHA1(key.constData(), int(key.size()), salt, kSaltBytes, kCodeKeyRounds,
                                                kCodeKeyBytes, codeKey) == 1;
    key.fill('\0');
    auto keyed = std::make_unique<Keyed>();
    keyed->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (keyed->mac) keyed->context = EVP_MAC_CTX_new(keyed->mac);
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    const bool keyedWell = derived && keyed->context && EVP_MAC_init(keyed->context, codeKey, kCodeKeyBytes, params) == 1;
    std::memset(codeKey, 0, sizeof codeKey);
    if (!keyedWell) return std::nullopt;
    PageProof proof(std::move(keyed));
    // The first page is the one every opening has read: not matching it, the layout is not this one.
    if (!proof.matches(1, first.constData())) return std::nullopt;
    return proof;
}

bool PageProof::matches(qint64 number, const char* page) const {
    if (number < 1 || number > 0xffffffffll) return false;
    const int from = number == 1 ? kSaltBytes : 0;
    const int end = kPageBytes - kReserveBytes + kVectorBytes;
    const auto n = quint32(number);
    const unsigned char numberBytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                          static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    unsigned char code[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    // A null key starts again with the key given at the start.
    EVP_MAC_CTX* c = m_keyed->context;
    if (EVP_MAC_init(c, nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(c, reinterpret_cast<const unsigned char*>(page) + from, std::size_t(end - from)) != 1 ||
        EVP_MAC_update(c, numberBytes, sizeof numberBytes) != 1 || EVP_MAC_final(c, code, &length, sizeof code) != 1)
        return false;
    return length == kCodeBytes && std::memcmp(code, page + end, kCodeBytes) == 0;
}
