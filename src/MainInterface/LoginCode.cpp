/*
 * Splits a text at its two markers: in "xGTabcpass12" "GT" is at 1 and "pass" at 6, giving the
 * name "abc" and the password "12".
 */
#include "MainInterface/LoginCode.h"

std::optional<LoginCode> parseLoginCodeText(std::string_view text) {
  static constexpr std::string_view kGT = "GT";
  static constexpr std::string_view kPass = "pass";
  const std::size_t gt = text.find(kGT);
  const std::size_t pass = text.find(kPass);
  if (gt == std::string_view::npos || pass == std::string_view::npos) return std::nullopt;
  const std::size_t nameStart = gt + kGT.size();
  if (pass < nameStart) return std::nullopt;
  return LoginCode{std::string(text.substr(nameStart, pass - nameStart)), std::string(text.substr(pass + kPass.size()))};
}
