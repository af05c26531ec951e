// Text cipher of the infrared code library: DES in CBC mode with PKCS7 padding, the key the
// first 8 bytes of a key string, a fixed initialisation vector, cipher text carried as base64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class MyDES {
 public:
  enum Operation : std::uint32_t { kEncrypt = 0, kDecrypt = 1 };

  // Base64 of the cipher text of the text's bytes. Nothing when the key string is shorter than
  // 8 bytes.
  static std::optional<std::string> encryptWithText(const std::string& text, const std::string& keyString);
  // The plain text of base64 cipher text. An empty text gives an empty text. Nothing when the
  // key string is short, the base64 is malformed, the cipher text is not whole blocks, the
  // padding is wrong or the plain text is not UTF-8.
  static std::optional<std::string> decryptWithText(const std::string& text, const std::string& keyString);
  // The work of both (0 encipher, 1 decipher).
  static std::optional<std::string> encrypt(const std::string& text, std::uint32_t encryptOrDecrypt,
                                            const std::string& key);
};

namespace lintel::ir {
// Standard base64 (with "+" and "/", padded). Decoding ignores white space; nothing when the
// text is not base64.
std::string base64Encode(const std::string& bytes);
std::optional<std::string> base64Decode(const std::string& text);
bool isValidUtf8(const std::string& text);
}  // namespace lintel::ir
