// The support e-mail: a message handed to the device's mail program through a mailto: address,
// and the HTML escaping that callers apply to texts they put into an HTML body. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Keeps the unreserved characters (letters, digits, "-", ".", "_", "~") and writes every other
// byte of the UTF-8 text as %XX (uppercase hex). `alsoKeep` lists further characters to keep.
std::string PercentEncode(std::string_view text, std::string_view alsoKeep = "");

// Escapes & < > " ' as &amp; &lt; &gt; &quot; &#39; so that the text shows as it is in HTML.
std::string HtmlEscape(std::string_view text);

// "mailto:<to>?subject=<subject>&body=<body>", each part percent-encoded ("@" kept in the address).
std::string MailtoAddress(std::string_view to, std::string_view subject, std::string_view body);

// Opens the mail program with a new message through engine/device/url.h's OpenUrl; true when it
// took it. A mailto: address carries text only, so an HTML body (isHtml) arrives as its markup.
bool OpenEmail(std::string_view to, std::string_view subject, std::string_view body, bool isHtml);

}  // namespace engine
