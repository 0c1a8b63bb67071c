/*
 * Builds a mailto: address from percent-encoded parts and passes it to OpenUrl. HtmlEscape stands
 * apart from that path: OpenEmail sends the body as given, so a caller escapes its texts first.
 */
#include "engine/device/email.h"

#include "engine/core/log.h"
#include "engine/device/url.h"

namespace engine {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view text, std::string_view alsoKeep) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that bytes from 0x80 up shift to a table index of 0 to 15: the UTF-8 bytes C3 A9
  // become %C3%A9.
  for (unsigned char c : text) {
    if (IsUnreserved(c) || alsoKeep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // One pass over the input, so the & of an entity written here is not escaped again. Text that
    // is already escaped is: "&lt;" becomes "&amp;lt;".
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string MailtoAddress(std::string_view to, std::string_view subject, std::string_view body) {
  return "mailto:" + PercentEncode(to, "@") + "?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

bool OpenEmail(std::string_view to, std::string_view subject, std::string_view body, bool isHtml) {
  const bool opened = OpenUrl(MailtoAddress(to, subject, body));
  log::Info("E-mail to {} ({}): {}", to, isHtml ? "HTML" : "text", opened ? "opened" : "no mail program took it");
  return opened;
}

}  // namespace engine
