#ifndef QX_CIPHER_QXCIPHER_H
#define QX_CIPHER_QXCIPHER_H
/*
 * QxCipher: the cipher library of the taxpayer client.
 *
 * Envelopes files and texts for the bureau's certificate, checks the bureau's signatures,
 * hashes texts, runs the key-around-ciphertext scheme of the exchange service and the DES
 * pair of the invoice bar code. Plain C interface; texts are NUL-terminated byte strings.
 *
 * Certificates: client.cer (the bureau's certificate) and server.pfx (a private key) in the
 * program folder; VerifySignforOCX takes its folder as an argument. Their passwords, and the
 * pass phrases and initialisation vectors of the DES pair, come from QxClient.ini.
 *
 * Result texts belong to the library: each function keeps its last answer per calling thread
 * until it is called again on that thread. Copy the text at once; never free it.
 *
 * The library shows nothing itself: a step that fails in the symmetric functions is reported
 * through the notice callback (QxCipherSetNotice) with the step's name; by default nothing is
 * reported. No C++ exception ever leaves the library.
 */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QX_CIPHER_BUILD)
#define QXCIPHER_API __attribute__((visibility("default")))
#else
#define QXCIPHER_API
#endif

/* Results of the file functions. */
enum QxCipherResult {
    QXCIPHER_OK = 0,
    QXCIPHER_NO_INPUT = -1,        /* the input file cannot be read; Encrypt1/Decrypt1: also no engine */
    QXCIPHER_KEY_FAILED = -2,      /* Encrypt1: GenSymKey; Decrypt1: ImportKey */
    QXCIPHER_CIPHER_FAILED = -3,   /* Encrypt1: SymEnc; Decrypt1: SymDec */
    QXCIPHER_EXPORT_FAILED = -4,   /* Encrypt1: ExportKey */
    QXCIPHER_NO_OUTPUT = -5,       /* the output file cannot be created or written */
    QXCIPHER_INTERNAL = -6,        /* an unexpected failure inside the library */
    QXCIPHER_ENGINE = -100,        /* the crypto engine cannot be opened on the folder */
    QXCIPHER_CERTIFICATE = -101,   /* client.cer / server.pfx missing, unreadable or wrong password */
    QXCIPHER_OPERATION = -102,     /* the envelope, signature or digest operation failed */
    QXCIPHER_BASE64 = -103         /* the input is not valid Base64 text */
};

/* File functions: 0 on success, a negative QxCipherResult otherwise. The output file is
 * written only when every step succeeded (an existing file is replaced). */
QXCIPHER_API int Encrypt(const char *inPath, const char *outPath);
QXCIPHER_API int Decrypt(const char *inPath, const char *outPath);
QXCIPHER_API int VerifySign(const char *inPath, const char *outPath);
QXCIPHER_API int VerifySignforOCX(const char *inPath, const char *outPath, const char *certFolder);
QXCIPHER_API int Encrypt1(const char *inPath, const char *outPath);
QXCIPHER_API int Decrypt1(const char *inPath, const char *outPath);

/* Symmetric text functions: the answer, or "NG". */
QXCIPHER_API const char *Hash(const char *text);
QXCIPHER_API const char *encode(const char *text);
QXCIPHER_API const char *decode(const char *text);

/* Certificate text functions: the answer, or "ng1" (no engine), "ng2" (no certificate),
 * "ng3" (the operation failed), "NG" (VerifyStr: no certificate or the signature does not hold). */
QXCIPHER_API const char *EncryptStr(const char *text);
QXCIPHER_API const char *HashStr(const char *text);
QXCIPHER_API const char *VerifyStr(const char *text);
QXCIPHER_API const char *VerifyHashStr(const char *text);

/* DES pair: NewEncrypt answers "*" + Base64, NewEncrypt1 "#" + Base64, of a text of at most
 * 1023 bytes; the decrypting functions answer the plain text. Any failure answers "". */
QXCIPHER_API const char *NewEncrypt(const char *text);
QXCIPHER_API const char *NewDecrypt(const char *text);
QXCIPHER_API const char *NewEncrypt1(const char *text);
QXCIPHER_API const char *NewDecrypt1(const char *text);

/* The host's notice callback: called with the name of a failed step ("GenSymKey", "SymEnc",
 * "ExportKey", "ImportKey", "SymDec", "CryptHashData", "CryptDeriveKey", "CryptSetKeyParam",
 * "ng1") on the calling thread. NULL restores the default, which reports nothing. */
typedef void (*QxCipherNoticeFn)(const char *text, void *context);
QXCIPHER_API void QxCipherSetNotice(QxCipherNoticeFn notice, void *context);

#ifdef __cplusplus
}
#endif

#endif /* QX_CIPHER_QXCIPHER_H */
