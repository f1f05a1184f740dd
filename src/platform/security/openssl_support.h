// Private to the security library: owning handles for libcrypto objects and
// the library context that carries the legacy ciphers. Nothing outside
// src/platform/security includes this header.
//
// Thread safety: legacyCipherContext() may be called from any thread; the
// handles are owned by one caller at a time.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/security/digest.h"

namespace talvenor::platform::openssl_support {

template <auto FreeFunction>
struct Deleter {
  template <typename T>
  void operator()(T* object) const {
    FreeFunction(object);
  }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;

// Single DES and RC4 live in libcrypto's legacy provider. They are loaded
// into a context of their own, so the rest of the process (TLS in
// particular) keeps the default algorithm set. nullptr when the provider
// cannot be loaded.
OSSL_LIB_CTX* legacyCipherContext();

// libcrypto's name of the digest ("MD5", "SHA1", "SHA256").
const char* digestName(DigestAlgorithm algorithm);

}  // namespace talvenor::platform::openssl_support
