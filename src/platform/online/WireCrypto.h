#pragma once
// The few cryptographic operations the lobby service and its users need,
// all from libsodium:
//   - a key exchange (X25519, libsodium's kx) that gives a user and the
//     service one key per direction of their connection without either key
//     crossing the wire;
//   - pair keys: two users derive the same key from one's secret and the
//     other's public peer key (X25519, then keyed BLAKE2b with both ids), so
//     the service hands out only public keys;
//   - a 16-byte message authentication code (keyed BLAKE2b) and its
//     constant-time check.
// Keys are never logged.
#include <cstddef>
#include <cstdint>

namespace online::wire
{

constexpr size_t kKeySize = 32;
constexpr size_t kMacSize = 16;

struct KeyPair
{
    uint8_t publicKey[kKeySize];
    uint8_t secretKey[kKeySize];
};

// Initialises the library; false when it cannot run (no random source).
bool InitCrypto();
void NewKeyPair(KeyPair& pair);
void RandomBytes(uint8_t* out, size_t size);

// The two directions of a user's connection to the service. False when the
// other side's public key is unusable.
bool UserLinkKeys(const KeyPair& user, const uint8_t* servicePublic, uint8_t* receive,
                  uint8_t* send);
bool ServiceLinkKeys(const KeyPair& service, const uint8_t* userPublic, uint8_t* receive,
                     uint8_t* send);
// The key users `ownId` and `otherId` share; the same on both sides. False
// for an unusable public key.
bool PairKey(const KeyPair& own, uint64_t ownId, const uint8_t* otherPublic, uint64_t otherId,
             uint8_t* key);
// A key for another purpose, derived from `key` and a short label.
void SubKey(const uint8_t* key, const char* label, uint8_t* out);

void Mac(const uint8_t* key, const uint8_t* bytes, size_t size, uint8_t* mac);
// Constant-time comparison of the MAC of `bytes` with `mac`.
bool CheckMac(const uint8_t* key, const uint8_t* bytes, size_t size, const uint8_t* mac);

// Overwrites secret bytes so they do not linger in memory.
void Wipe(void* bytes, size_t size);

} // namespace online::wire
