#pragma once
// The cipher profile: what each operation the library asks of its crypto engine means in
// OpenSSL. The rest of the library speaks only in the engine's operation codes, modes and
// flags, and in its texts; this file and CipherProfile.cpp alone know the formats behind them.
// Replacing the bureau's formats means replacing these two files.
#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace qx::cipher::profile {

// Operation codes, in the engine's numbering.
inline constexpr int AlgNone = 0;
inline constexpr int AlgEnvelope = 306;        // envelope for a recipient certificate
inline constexpr int AlgDigestEnvelope = 528;  // digest envelope that carries its text
inline constexpr int AlgDigest = 544;          // digest of a text
inline constexpr int AlgTextSignature = 6;     // detached signature over a text
inline constexpr int AlgSessionKey = 289;      // session key of the key-around-ciphertext form
inline constexpr int SessionKeyLength = 8;

// Modes of the envelope operations.
inline constexpr int ModeOpen = 0;      // open an envelope with the decrypter's private key
inline constexpr int ModeSigned = 1;    // envelope for the recipient / verify the verifier's signature
inline constexpr int ModeDigest = 3;    // digest envelope
inline constexpr int FlagNone = 0;
inline constexpr int FlagSet = 1;

// The exported session key text: 52 characters and the line end every engine text ends with.
// The key-around-ciphertext form puts its first 26 characters before the ciphertext and the
// next 26 after it.
inline constexpr int SessionKeyTextLength = 53;
inline constexpr int SessionKeyHalf = 26;

// Engine results: 0 on success, else one of these (also the "last error" of an engine or a
// certificate).
inline constexpr int ErrEngine = -100;
inline constexpr int ErrCertificate = -101;
inline constexpr int ErrOperation = -102;
inline constexpr int ErrBase64 = -103;

// A certificate file opened by the engine, with its private key when the file holds one.
class Certificate {
public:
    Certificate();
    ~Certificate();
    Certificate(Certificate &&) noexcept;
    Certificate &operator=(Certificate &&) noexcept;
    struct Data;
    Data *data() const { return d_.get(); }

private:
    std::unique_ptr<Data> d_;
};

// A session key made or imported by the engine.
class SessionKey {
public:
    bool valid = false;
    std::array<unsigned char, 16> key{};
    std::array<unsigned char, 16> iv{};
    ~SessionKey();
};

// Engine texts (D2B / B2D): Base64 on one line, ended by a line feed. Reading ignores line
// breaks and blanks and answers false on any other character that is not Base64.
QByteArray toText(const QByteArray &bytes);
[[nodiscard]] bool fromText(const QByteArray &text, QByteArray &bytes);

class Engine {
public:
    // Opens the engine on a folder that holds the certificate files: 0 or ErrEngine.
    int open(const QString &folder);
    const QString &folder() const { return folder_; }

    // Opens a certificate file of the engine's folder with its password: 0 or ErrCertificate.
    int openCertificate(const char *fileName, const QByteArray &password, Certificate &cert) const;

    // SignEncEvp. Envelopes are answered as binary (DER); text callers code them with toText.
    //   mode 1, recipient, 306, flag 1: envelope for the recipient's certificate
    //   mode 3, no certificates, 528, flag 1: digest envelope carrying the text
    int signEncEvp(int mode, const Certificate *signer, const Certificate *recipient, int alg,
                   const QByteArray &in, QByteArray &out, int flag) const;

    // The same envelope for the recipient's certificate made in pieces: `size` bytes of content
    // taken from `read` (the count read, 0 at the end, -1 on a failure), the envelope handed to
    // `write` as it is made (false: it was not taken). The content's length is known before it is
    // enciphered, so the envelope is the definite-length DER signEncEvp answers, of the same
    // elements; no piece of it is held whole.
    int envelopeInPieces(const Certificate &recipient, qint64 size, const std::function<qint64(char *, qint64)> &read,
                         const std::function<bool(const QByteArray &)> &write) const;

    // VfyDecEvp over a binary (DER) envelope; answers its content.
    //   mode 1, verifier, 0, flag 0: a message signed by the verifier's key
    //   mode 0, decrypter, 0, flag 1: an envelope for the decrypter's key
    //   mode 3, no certificates, 528, flag 1: a digest envelope
    int vfyDecEvp(int mode, const Certificate *verifier, const Certificate *decrypter, int alg,
                  const QByteArray &in, QByteArray &out, int flag) const;

    // VerifySign: 0 when the signature text (Base64, line breaks allowed) over data holds for
    // the certificate's key.
    int verifySign(const Certificate &cert, int alg, const QByteArray &data, const QByteArray &signature) const;

    // Digest: the digest of the text as an engine text.
    int digest(int alg, const QByteArray &in, QByteArray &outText) const;

    // Session keys and the symmetric cipher. Ciphertexts and key texts are engine texts.
    int genSymKey(int alg, int length, SessionKey &key) const;
    int symEnc(const SessionKey &key, const QByteArray &in, QByteArray &outText) const;
    int symDec(const SessionKey &key, const QByteArray &inText, QByteArray &out) const;
    int exportKey(const SessionKey &key, QByteArray &keyText) const;
    int importKey(const QByteArray &keyText, int alg, SessionKey &key) const;

private:
    QString folder_;
    bool open_ = false;
};

}  // namespace qx::cipher::profile
