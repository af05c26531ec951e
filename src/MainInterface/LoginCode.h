// The login code: the text of a QR code that carries a gateway account. Two markers, looked
// for case-sensitively and each at its first occurrence: "GT" and "pass". The account name is
// what lies between the end of the first "GT" and the start of the first "pass"; the password
// is everything after the first "pass". Anything before "GT" is ignored; either part may be
// empty.
//
// A text without both markers is no login code. Neither is one whose first "pass" starts
// before the end of the first "GT" (as in "passGTx"): it has no name between the markers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct LoginCode {
  std::string name;
  std::string password;
  bool operator==(const LoginCode&) const = default;
};

std::optional<LoginCode> parseLoginCodeText(std::string_view text);
