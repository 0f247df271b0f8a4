#include "platform/room_address.h"

#include <algorithm>
#include <string>

namespace vm {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The page's rule for a room's code in its link: 1 to 64 letters, digits,
// '-' or '_' (a new room's is 26 of base32).
bool isRoomCode(std::string_view code) {
  if (code.empty() || code.size() > 64) return false;
  for (const char c : code) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

constexpr std::string_view kRoomHash = "#huone=";
constexpr std::string_view kRoomsFolder = "/huoneet/";

// The length of "scheme://authority" at the start of `url`, or 0 when it
// does not start with http:// or https://.
size_t originLength(std::string_view url) {
  size_t at = 0;
  if (startsWith(url, "http://"))
    at = 7;
  else if (startsWith(url, "https://"))
    at = 8;
  else
    return 0;
  const size_t end = url.find_first_of("/?#", at);
  return end == std::string_view::npos ? url.size() : end;
}

// Where `url` leads: its scheme, machine (in lower case) and port, or
// nothing (an empty scheme) when it is no http or https address.
struct Origin {
  std::string scheme;
  std::string host;
  unsigned port = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

Origin originOf(std::string_view url) {
  Origin o;
  const std::string shown = withoutCredentials(url);
  const std::string_view u(shown);
  const size_t length = originLength(u);
  if (length == 0) return o;
  const size_t hostStart = u.find("://") + 3;
  std::string_view authority = u.substr(hostStart, length - hostStart);
  std::string_view port;
  if (startsWith(authority, "[")) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return o;
    port = authority.substr(close + 1);
    authority = authority.substr(0, close + 1);
    if (!port.empty() && port[0] != ':') return o;
    port = port.substr(std::min<size_t>(port.size(), 1));
  } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return o;
  unsigned number = startsWith(u, "https://") ? 443 : 80;
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return o;
    number = static_cast<unsigned>(std::stoul(std::string(port)));
    if (number == 0 || number > 65535) return o;
  }
  o.scheme = std::string(u.substr(0, hostStart - 3));
  for (const char c : authority)
    o.host += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  o.port = number;
  return o;
}

}  // namespace

std::string roomAddressProblem(std::string_view url) {
  std::string_view rest;
  if (startsWith(url, "http://"))
    rest = url.substr(7);
  else if (startsWith(url, "https://"))
    rest = url.substr(8);
  else
    return "the room's address must begin with http:// or https://";
  const size_t slash = rest.find('/');
  if (slash == 0 || rest.empty()) return "the room's address names no server";
  if (url.find_first_of("?#") != std::string_view::npos)
    return "the room's address must not have a query (?) or a fragment (#)";
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return "the room's address must not hold blanks or control characters";
  if (slash == std::string_view::npos || url.back() != '/')
    return "the room's address is a folder: it ends in /";
  return {};
}

std::string withoutCredentials(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const size_t hostStart = scheme + 3;
  const size_t hostEnd = url.find('/', hostStart);
  const std::string_view authority =
      url.substr(hostStart, hostEnd == std::string_view::npos ? url.npos : hostEnd - hostStart);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) {
    // A password written with a '/' of its own ends the authority early:
    // "NAME:PA/SS@HOST". A ':' followed by anything but a port's digits
    // up to that '/' is such a password; an '@' in a path alone is not.
    const size_t lastAt = url.rfind('@');
    const size_t colon = authority.find(':');
    if (lastAt == std::string_view::npos || lastAt < hostStart || colon == std::string_view::npos)
      return std::string(url);
    const std::string_view port = authority.substr(colon + 1);
    const bool digits = !port.empty() && port.find_first_not_of("0123456789") == port.npos;
    if (digits) return std::string(url);
    at = lastAt - hostStart;
  }
  std::string shown(url.substr(0, hostStart));
  shown += url.substr(hostStart + at + 1);
  return shown;
}

bool credentialsMayGo(std::string_view url, bool plainHttp) {
  if (startsWith(url, "https://")) return true;
  if (!startsWith(url, "http://")) return false;
  if (plainHttp) return true;
  const std::string shown = withoutCredentials(url);
  std::string_view host = std::string_view(shown).substr(7);
  host = host.substr(0, host.find('/'));
  if (startsWith(host, "[")) {
    const std::string_view port = host.substr(std::min(host.size(), host.find(']') + 1));
    return startsWith(host, "[::1]") && (port.empty() || port[0] == ':');
  }
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  // 127.0.0.0/8, written as four numbers.
  if (!startsWith(host, "127.")) return false;
  int parts = 0;
  for (size_t at = 0; at <= host.size(); ++parts) {
    size_t end = host.find('.', at);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view part = host.substr(at, end - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != part.npos)
      return false;
    at = end + 1;
  }
  return parts == 4;
}

unsigned roomPort(std::string_view url) {
  return originOf(url).port;
}

bool netrcServes(std::string_view room, std::string_view url, unsigned netrcPort) {
  const Origin own = originOf(room);
  if (own.scheme.empty() || !(originOf(url) == own)) return false;
  const unsigned schemePort = own.scheme == "https" ? 443 : 80;
  return own.port == schemePort || (netrcPort != 0 && own.port == netrcPort);
}

void hideCredentialsInPlace(char* arg) {
  const std::string_view was(arg);
  const std::string shown = withoutCredentials(was);
  if (shown == was) return;
  std::fill(std::copy(shown.begin(), shown.end(), arg), arg + was.size(), '\0');
}

RoomLink roomOfLink(std::string_view url) {
  RoomLink r;
  const size_t hash = url.find('#');
  const size_t origin = originLength(url);
  if (hash != std::string_view::npos && origin > 0 &&
      url.substr(hash, kRoomHash.size()) == kRoomHash) {
    const std::string_view code = url.substr(hash + kRoomHash.size());
    if (!isRoomCode(code)) {
      r.problem = "the page's link names no room: #huone= takes 1 to 64 letters, digits, - or _";
      return r;
    }
    r.folder =
        std::string(url.substr(0, origin)) + std::string(kRoomsFolder) + std::string(code) + "/";
    if (std::string problem = roomAddressProblem(r.folder); !problem.empty()) {
      r.folder.clear();
      r.problem = std::move(problem);
      return r;
    }
    // As the page shows its own address: a path of at least "/".
    std::string page(url.substr(0, hash));
    if (page.size() == origin) page += "/";
    r.link = withoutCredentials(page) + std::string(url.substr(hash));
    return r;
  }
  if (std::string problem = roomAddressProblem(url); !problem.empty()) {
    r.problem = std::move(problem);
    return r;
  }
  r.folder = std::string(url);
  const std::string_view path = url.substr(origin);
  const std::string_view code =
      startsWith(path, kRoomsFolder)
          ? path.substr(kRoomsFolder.size(), path.size() - kRoomsFolder.size() - 1)
          : std::string_view();
  if (isRoomCode(code))
    r.link = withoutCredentials(url.substr(0, origin)) + "/" + std::string(kRoomHash) +
             std::string(code);
  else
    r.link = withoutCredentials(url);
  return r;
}

RoomWrite putOutcome(bool reached, bool answered, long status) {
  if (!reached) return RoomWrite::kFailed;
  // Sent, and the answer lost on the way: the server may have stored it.
  if (!answered) return RoomWrite::kUncertain;
  if (status >= 200 && status < 300) return RoomWrite::kStored;
  // Under the lock only this program changes the file: a changed tag means
  // that an earlier sending of this very file was stored, and the HTTP
  // library sent it again after the connection died without an answer.
  if (status == 412) return RoomWrite::kUncertain;
  // The lock is gone (it timed out) and another player holds one now.
  if (status == 423) return RoomWrite::kConflict;
  // A gateway's or the server's own failure may come after the file was
  // stored; a refusal of the request itself (4xx) comes before.
  if (status >= 500) return RoomWrite::kUncertain;
  if (status == 413) return RoomWrite::kFull;
  return RoomWrite::kFailed;
}

PutCheck checkPut(bool answered, long status, const std::string& tagAfter, int64_t sizeAfter,
                  bool existed, const std::string& tagBefore, uint64_t sent) {
  if (!answered) return PutCheck::kUnknown;
  if (status == 404) return PutCheck::kNotStored;
  if (status != 200) return PutCheck::kUnknown;
  if (existed && !tagBefore.empty() && tagAfter == tagBefore) return PutCheck::kNotStored;
  if (sizeAfter >= 0 && static_cast<uint64_t>(sizeAfter) != sent) return PutCheck::kNotStored;
  return PutCheck::kConfirmed;
}

std::vector<std::string> putHeaders(const std::string& token, bool exists, const std::string& tag) {
  if (!exists) return {"If: (" + token + ")", "If-None-Match: *"};
  if (tag.empty()) return {"If: (" + token + ")"};
  return {"If: (" + token + " [" + tag + "])"};
}

bool isWeakTag(std::string_view tag) {
  return startsWith(tag, "W/");
}

}  // namespace vm
