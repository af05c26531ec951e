/*
 * Turns text into base64 DES-CBC cipher text and back. Both public directions run through one
 * function that picks its branch by the operation number: enciphering pads, enciphers and encodes,
 * while deciphering decodes, checks the block length, deciphers, then checks the padding and the
 * UTF-8. A failure comes back as an empty optional, which keeps it apart from a valid empty text.
 * No state is kept between calls.
 */
#include "MainInterface/DetailViewControllers/IR/Data/MyDES.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>

#include <cstring>
#include <vector>

namespace lintel::ir {

// The initialisation vector: the eight ASCII digits.
constexpr char kIV[] = "90613572";
// The literal ends in a zero byte, so its 9 bytes less 1 must make the 8 of a DES block; encrypt
// copies exactly that many.
static_assert(sizeof(kIV) - 1 == DES_BLOCK_SIZE);

std::string base64Encode(const std::string& bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return out;
}

std::optional<std::string> base64Decode(const std::string& text) {
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  // The extra byte keeps the buffer from being empty when the text is. The update call sets length
  // to the bytes really decoded, which is all that is returned.
  std::vector<std::uint8_t> out(BASE64_DECODE_LENGTH(text.size()) + 1);
  std::size_t length = out.size();
  if (!base64_decode_update(&ctx, &length, out.data(), text.size(), text.data()) ||
      !base64_decode_final(&ctx)) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

bool isValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which would otherwise read past the end of a sequence that
    // is cut short.
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by len. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong; E2 82 AC gives 0x20AC, above 0x800, and passes.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace lintel::ir

std::optional<std::string> MyDES::encryptWithText(const std::string& text, const std::string& keyString) {
  return encrypt(text, kEncrypt, keyString);
}

std::optional<std::string> MyDES::decryptWithText(const std::string& text, const std::string& keyString) {
  return encrypt(text, kDecrypt, keyString);
}

std::optional<std::string> MyDES::encrypt(const std::string& text, std::uint32_t encryptOrDecrypt,
                                          const std::string& key) {
  if (key.size() < DES_KEY_SIZE) return std::nullopt;
  des_ctx ctx;
  // des_set_key refuses only the weak keys; the parity bits are ignored.
  if (!des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key.data()))) return std::nullopt;
  std::uint8_t iv[DES_BLOCK_SIZE];
  // Works on a copy because the CBC calls overwrite the vector as they chain blocks.
  std::memcpy(iv, lintel::ir::kIV, DES_BLOCK_SIZE);

  if (encryptOrDecrypt == kEncrypt) {
    // PKCS7: 1 to 8 bytes of padding, each holding the padding length.
    std::size_t pad = DES_BLOCK_SIZE - text.size() % DES_BLOCK_SIZE;
    // A text of whole blocks still gets a full block of padding: 16 bytes become 24, 13 become 16.
    std::vector<std::uint8_t> plain(text.begin(), text.end());
    plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
    std::vector<std::uint8_t> cipher(plain.size());
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv, plain.size(),
                cipher.data(), plain.data());
    return lintel::ir::base64Encode(std::string(cipher.begin(), cipher.end()));
  }
  if (encryptOrDecrypt != kDecrypt) return std::nullopt;

  auto cipher = lintel::ir::base64Decode(text);
  if (!cipher) return std::nullopt;
  // Also keeps plain.back() below from being called on an empty vector.
  if (cipher->empty()) return std::string();
  if (cipher->size() % DES_BLOCK_SIZE != 0) return std::nullopt;
  std::vector<std::uint8_t> plain(cipher->size());
  cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, iv, cipher->size(),
              plain.data(), reinterpret_cast<const std::uint8_t*>(cipher->data()));
  std::uint8_t pad = plain.back();
  if (pad == 0 || pad > DES_BLOCK_SIZE) return std::nullopt;
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (plain[i] != pad) return std::nullopt;
  }
  std::string out(plain.begin(), plain.end() - pad);
  if (!lintel::ir::isValidUtf8(out)) return std::nullopt;
  return out;
}
