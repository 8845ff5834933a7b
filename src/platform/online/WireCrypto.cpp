#include "platform/online/WireCrypto.h"

#include <cstring>

#include <sodium.h>

namespace online::wire
{

static_assert(kKeySize == crypto_kx_PUBLICKEYBYTES && kKeySize == crypto_kx_SECRETKEYBYTES &&
              kKeySize == crypto_kx_SESSIONKEYBYTES && kKeySize == crypto_scalarmult_BYTES);
static_assert(kMacSize >= crypto_generichash_BYTES_MIN);

bool InitCrypto()
{
    return sodium_init() >= 0;
}

void NewKeyPair(KeyPair& pair)
{
    crypto_kx_keypair(pair.publicKey, pair.secretKey);
}

void RandomBytes(uint8_t* out, size_t size)
{
    randombytes_buf(out, size);
}

bool UserLinkKeys(const KeyPair& user, const uint8_t* servicePublic, uint8_t* receive,
                  uint8_t* send)
{
    return crypto_kx_client_session_keys(receive, send, user.publicKey, user.secretKey,
                                         servicePublic) == 0;
}

bool ServiceLinkKeys(const KeyPair& service, const uint8_t* userPublic, uint8_t* receive,
                     uint8_t* send)
{
    return crypto_kx_server_session_keys(receive, send, service.publicKey, service.secretKey,
                                         userPublic) == 0;
}

bool PairKey(const KeyPair& own, uint64_t ownId, const uint8_t* otherPublic, uint64_t otherId,
             uint8_t* key)
{
    uint8_t shared[crypto_scalarmult_BYTES];
    if (crypto_scalarmult(shared, own.secretKey, otherPublic) != 0)
    {
        return false;
    }
    // Both sides hash the same bytes: the lower id and its key first.
    const bool ownFirst = ownId < otherId;
    uint8_t context[8 + 8 + 2 * kKeySize];
    const uint64_t first = ownFirst ? ownId : otherId;
    const uint64_t second = ownFirst ? otherId : ownId;
    for (int i = 0; i < 8; ++i)
    {
        context[i] = static_cast<uint8_t>(first >> (8 * i));
        context[8 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    std::memcpy(context + 16, ownFirst ? own.publicKey : otherPublic, kKeySize);
    std::memcpy(context + 16 + kKeySize, ownFirst ? otherPublic : own.publicKey, kKeySize);
    crypto_generichash(key, kKeySize, context, sizeof(context), shared, sizeof(shared));
    sodium_memzero(shared, sizeof(shared));
    return true;
}

void SubKey(const uint8_t* key, const char* label, uint8_t* out)
{
    crypto_generichash(out, kKeySize, reinterpret_cast<const uint8_t*>(label), std::strlen(label),
                       key, kKeySize);
}

void Mac(const uint8_t* key, const uint8_t* bytes, size_t size, uint8_t* mac)
{
    crypto_generichash(mac, kMacSize, bytes, size, key, kKeySize);
}

bool CheckMac(const uint8_t* key, const uint8_t* bytes, size_t size, const uint8_t* mac)
{
    uint8_t expected[kMacSize];
    Mac(key, bytes, size, expected);
    return crypto_verify_16(expected, mac) == 0;
}

void Wipe(void* bytes, size_t size)
{
    sodium_memzero(bytes, size);
}

} // namespace online::wire
