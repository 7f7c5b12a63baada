#pragma once
// Names of the cipher library's files and settings, for the library itself and for the tools
// that lay out a program folder. The values live in QxClient.ini, never in the code.

namespace qx::cipher {

inline constexpr const char *ClientCertificateFile = "client.cer";  // the bureau's certificate
inline constexpr const char *ServerKeyFile = "server.pfx";          // private key and certificate

namespace settings {
inline constexpr const char *Section = "Cipher";
inline constexpr const char *ClientCertPassword = "ClientCertPassword";
inline constexpr const char *ServerPfxPassword = "ServerPfxPassword";
// The DES pair of the invoice bar code (NewEncrypt/NewDecrypt) and its second key (…1).
inline constexpr const char *BarcodePassPhrase = "BarcodePassPhrase";
inline constexpr const char *BarcodeIv = "BarcodeIv";
inline constexpr const char *BarcodePassPhrase1 = "BarcodePassPhrase1";
inline constexpr const char *BarcodeIv1 = "BarcodeIv1";
}  // namespace settings

}  // namespace qx::cipher
