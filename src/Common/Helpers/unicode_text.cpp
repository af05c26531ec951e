#include "Common/Helpers/unicode_text.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "platform/log.h"

namespace lintel::helpers {

std::u16string utf16(std::string_view utf8Text) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
  return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

std::string utf8(std::u16string_view utf16Text) {
  std::string out;
  icu::UnicodeString(false, utf16Text.data(), static_cast<int32_t>(utf16Text.size()))
      .toUTF8String(out);
  return out;
}

namespace {

// One transliterator for the process, used under a lock: ICU does not promise that one
// instance may run on two threads at once, and opening one costs milliseconds.
struct Transliteration {
  std::mutex lock;
  std::unique_ptr<icu::Transliterator> toLatin;

  Transliteration() {
    UErrorCode status = U_ZERO_ERROR;
    toLatin.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD,
                                                      status));
    if (U_FAILURE(status)) {
      toLatin.reset();
      LINTEL_LOGE("pinyin", "cannot open the Han-Latin transliteration: %s", u_errorName(status));
    }
  }
};

Transliteration& transliteration() {
  static Transliteration* shared = new Transliteration;  // kept for the process
  return *shared;
}

}  // namespace

std::u16string mandarinToLatin(std::u16string_view text) {
  icu::UnicodeString value(text.data(), static_cast<int32_t>(text.size()));
  Transliteration& t = transliteration();
  if (t.toLatin) {
    std::lock_guard guard(t.lock);
    t.toLatin->transliterate(value);
  }
  return std::u16string(value.getBuffer(), static_cast<size_t>(value.length()));
}

}  // namespace lintel::helpers
