// The cipher functions of the cryptography library the program calls (AES-256-GCM for the LAN's
// change sets and the AI key), each forwarding to the library's own, which is loaded on the first
// call (utils/lazy_library.h) rather than at start. Without the library every call fails as the
// library reports a failure (no context, no cipher, 0), which the callers already handle.

#pragma GCC visibility push(hidden)
#include <openssl/evp.h>
#pragma GCC visibility pop

#include "utils/lazy_library.h"

namespace {

LazyLibrary& cryptography() {
    static LazyLibrary library(QUARNO_CRYPTO_SONAME);
    return library;
}

} // namespace

extern "C" {

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_CIPHER_CTX_ctrl);
    return function ? function(ctx, type, arg, ptr) : 0;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_CIPHER_CTX_free);
    if (function) function(c);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new() {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_CIPHER_CTX_new);
    return function ? function() : nullptr;
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_DecryptFinal_ex);
    return function ? function(ctx, outm, outl) : 0;
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_DecryptInit_ex);
    return function ? function(ctx, cipher, impl, key, iv) : 0;
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_DecryptUpdate);
    return function ? function(ctx, out, outl, in, inl) : 0;
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_EncryptFinal_ex);
    return function ? function(ctx, out, outl) : 0;
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_EncryptInit_ex);
    return function ? function(ctx, cipher, impl, key, iv) : 0;
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_EncryptUpdate);
    return function ? function(ctx, out, outl, in, inl) : 0;
}

const EVP_CIPHER* EVP_aes_256_gcm() {
    QUARNO_LAZY_FUNCTION(cryptography(), EVP_aes_256_gcm);
    return function ? function() : nullptr;
}

} // extern "C"
